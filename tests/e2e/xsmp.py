"""The smallest X session manager (XSMP over ICE, through libSM): one client, one logout.

It listens, exports its address for SESSION_MANAGER, registers the client that connects and,
when asked, tells it to save itself for a shutdown, as a desktop's session manager does at log
off. Every libSM and libICE call runs on the manager's own thread.
"""

import ctypes
import select
import threading

_ice = ctypes.CDLL("libICE.so.6")
_sm = ctypes.CDLL("libSM.so.6")

_NewClient = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p,
                              ctypes.POINTER(ctypes.c_ulong), ctypes.c_void_p,
                              ctypes.POINTER(ctypes.c_char_p))
_HostAuth = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p)
_IoError = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
_Callback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                             ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)
_Register = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p)

# Both the user's data and the session's state, as at log off: Qt asks the program to commit its
# data for this save type (and for the global one) only.
SM_SAVE_BOTH = 2
SM_INTERACT_STYLE_NONE = 0

_ice.IceComposeNetworkIdList.restype = ctypes.c_char_p
_ice.IceAcceptConnection.restype = ctypes.c_void_p
_ice.IceAcceptConnection.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
_ice.IceConnectionNumber.argtypes = [ctypes.c_void_p]
_ice.IceConnectionStatus.argtypes = [ctypes.c_void_p]
_ice.IceProcessMessages.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
_ice.IceGetListenConnectionNumber.argtypes = [ctypes.c_void_p]
_ice.IceSetIOErrorHandler.argtypes = [_IoError]
_ice.IceSetHostBasedAuthProc.argtypes = [ctypes.c_void_p, _HostAuth]
_sm.SmsGenerateClientID.restype = ctypes.c_void_p
_sm.SmsGenerateClientID.argtypes = [ctypes.c_void_p]
_sm.SmsRegisterClientReply.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_sm.SmsSaveYourselfPhase2.argtypes = [ctypes.c_void_p]
_sm.SmsSaveYourself.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                ctypes.c_int]
_sm.SmsInitialize.argtypes = [ctypes.c_char_p, ctypes.c_char_p, _NewClient, ctypes.c_void_p,
                              _HostAuth, ctypes.c_int, ctypes.c_char_p]


class SessionManager:
    def __init__(self):
        self.registered = threading.Event()
        self.save_done = threading.Event()
        self._logout = threading.Event()
        self._stop = threading.Event()
        self._client = None
        # Kept alive for as long as libSM may call them.
        self._accept_any_host = _HostAuth(lambda host: 1)
        self._new_client = _NewClient(self._on_new_client)
        self._on_register = _Register(self._register)
        self._on_done = _Callback(lambda *args: self.save_done.set())
        # A client that asks for the second phase of the save gets it at once: it is the only one.
        self._on_phase2 = _Callback(lambda sms_conn, *args: _sm.SmsSaveYourselfPhase2(sms_conn))
        self._ignore = _Callback(lambda *args: None)
        # libICE's own handler ends the whole process when a client goes away.
        self._io_error = _IoError(lambda conn: None)
        _ice.IceSetIOErrorHandler(self._io_error)
        error = ctypes.create_string_buffer(256)
        if not _sm.SmsInitialize(b"quindle-tests", b"1.0", self._new_client, None,
                                 self._accept_any_host, 256, error):
            raise RuntimeError("SmsInitialize: " + error.value.decode())
        count = ctypes.c_int()
        listeners = ctypes.POINTER(ctypes.c_void_p)()
        if not _ice.IceListenForConnections(ctypes.byref(count), ctypes.byref(listeners), 256,
                                            error):
            raise RuntimeError("IceListenForConnections: " + error.value.decode())
        self._listeners = [listeners[i] for i in range(count.value)]
        for listener in self._listeners:
            _ice.IceSetHostBasedAuthProc(listener, self._accept_any_host)
        self.address = _ice.IceComposeNetworkIdList(count, listeners).decode()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def log_out(self):
        """Asks the registered client to save itself for a shutdown."""
        self._logout.set()

    def close(self):
        self._stop.set()
        self._thread.join(timeout=10)

    # --- on the manager's thread ----------------------------------------------------------------

    def _on_new_client(self, sms_conn, manager_data, mask, callbacks, failure):
        # Ten callback slots of (function, data) pairs: register, interact request, interact
        # done, save request, phase 2 request, save done, close, set, delete, get properties.
        slots = ctypes.cast(callbacks, ctypes.POINTER(ctypes.c_void_p * 20)).contents
        functions = [self._on_register, self._ignore, self._ignore, self._ignore, self._on_phase2,
                     self._on_done, self._ignore, self._ignore, self._ignore, self._ignore]
        for index, function in enumerate(functions):
            slots[2 * index] = ctypes.cast(function, ctypes.c_void_p)
            slots[2 * index + 1] = None
        mask[0] = (1 << 10) - 1
        self._client = sms_conn
        return 1

    def _register(self, sms_conn, manager_data, previous_id):
        _sm.SmsRegisterClientReply(sms_conn, _sm.SmsGenerateClientID(sms_conn))
        self.registered.set()
        return 1

    def _run(self):
        connections = []
        listen_fds = {_ice.IceGetListenConnectionNumber(l): l for l in self._listeners}
        while not self._stop.is_set():
            if self._logout.is_set() and self._client is not None and self.registered.is_set():
                self._logout.clear()
                _sm.SmsSaveYourself(self._client, SM_SAVE_BOTH, 1, SM_INTERACT_STYLE_NONE, 0)
            fds = list(listen_fds) + [_ice.IceConnectionNumber(c) for c in connections]
            readable, _, _ = select.select(fds, [], [], 0.05)
            for fd in readable:
                if fd in listen_fds:
                    status = ctypes.c_int()
                    conn = _ice.IceAcceptConnection(listen_fds[fd], ctypes.byref(status))
                    if conn:
                        connections.append(conn)
                    continue
                conn = next(c for c in connections if _ice.IceConnectionNumber(c) == fd)
                # A closed connection is dropped; the next logout has no client.
                if _ice.IceProcessMessages(conn, None, None) != 0:
                    connections.remove(conn)
