"""A virtual desktop for driving build/quindle as a user would.

Xvfb gives the display, openbox the window manager (focus, Alt+F4), the accessibility bus lets
the driver read what the window shows, and xdotool types and clicks. A headless Wayland
compositor (weston) stands in for Xvfb where the program is to run natively on Wayland. Every
wait polls a condition with a deadline; nothing sleeps for a fixed time to let work happen.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time


class Timeout(Exception):
    pass


def wait_for(condition, what, seconds=60.0, interval=0.05):
    """Polls condition() until it returns something truthy; returns that value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout("timed out waiting for " + what)
        time.sleep(interval)


def private_runtime_dir():
    runtime = tempfile.mkdtemp(prefix="quindle-xdg-runtime-")
    os.chmod(runtime, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    return runtime


class Accessible:
    """What the driver reads and does through the accessibility bus, whatever the display."""

    def start_accessibility_bus(self, environment):
        # The bus starts the accessibility bus launcher with the environment the bus itself
        # started with. Without this display and runtime folder the launcher would put its socket
        # in the user's cache folder, where the launcher of any other desktop of the same user
        # running at the same time replaces it, and programs would join the wrong bus.
        subprocess.run(["dbus-update-activation-environment", *environment], check=True,
                       timeout=30)
        # Qt watches for the accessibility bus but never starts it: ask for its address first.
        reply = subprocess.run(["dbus-send", "--session", "--print-reply=literal",
                                "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.a11y.Bus.GetAddress"], check=True, capture_output=True,
                               text=True, timeout=30).stdout
        self.accessibility_address = reply.strip()
        import pyatspi  # only once the display and the bus exist
        self.atspi = pyatspi

    def application(self, name="Quindle", pid=None):
        """The program on the accessibility bus; with pid, that very process, not one before."""

        def find():
            desktop = self.atspi.Registry.getDesktop(0)
            # The list of applications is cached and kept by events that can be missed when
            # programs come and go one after another: ask the registry afresh.
            desktop.clearCache()
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.name == name and (
                        pid is None or app.get_process_id() == pid):
                    return app
            return None

        return wait_for(find, "the application on the accessibility bus")

    def find(self, root, predicate, what, seconds=60.0):
        return wait_for(lambda: self.atspi.findDescendant(root, predicate), what, seconds)

    def find_named(self, root, name, role=None, seconds=60.0):
        def matches(acc):
            return acc is not None and acc.name == name and (
                role is None or acc.getRoleName() == role)

        return self.find(root, matches, f"'{name}'", seconds)

    def results_table(self, window):
        # The results list; the Options page has a group box of the same name.
        return self.find_named(window, "Results", "tree").queryTable()

    @staticmethod
    def text_of(acc):
        return acc.queryText().getText(0, -1)

    def start(self, program, env_extra, stderr=None):
        env = dict(os.environ)
        # The window's parts are found by their English names.
        env.pop("LANGUAGE", None)
        env["LC_ALL"] = "C.UTF-8"
        env.update(env_extra)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update(self.platform)
        return subprocess.Popen([program], env=env, stderr=stderr)

    def press(self, acc):
        """Runs acc's first action (a button's press, a menu item's) and returns at once.

        The program answers an action only once it has run, and an action that opens a modal
        box runs until the box is closed: sent without waiting for the answer, the box can be
        driven meanwhile.
        """
        subprocess.run(["dbus-send", f"--bus={self.accessibility_address}",
                        f"--dest={acc.app.bus_name}", "--type=method_call", acc.path,
                        "org.a11y.atspi.Action.DoAction", "int32:0"], check=True, timeout=30)

    def set_text(self, acc, text):
        """Puts text into an edit through its editable text, as an input method would."""
        acc.queryEditableText().setTextContents(text)
        wait_for(lambda: self.text_of(acc) == text, f"the edit to read {text!r}")


class Desktop(Accessible):
    """Xvfb + openbox + the accessibility bus; must run inside dbus-run-session."""

    platform = {"QT_QPA_PLATFORM": "xcb"}

    def __init__(self, width=1280, height=1024):
        self.runtime = private_runtime_dir()
        read_fd, write_fd = os.pipe()
        # -noreset: the server would otherwise reset when the accessibility bus launcher
        # disconnects, and the program could then not connect to the display.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            os.environ.pop(name, None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.start_accessibility_bus(["DISPLAY", "XDG_RUNTIME_DIR"])
        wait_for(lambda: self._wm_ready(), "the window manager")

    def _wm_ready(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                             capture_output=True, text=True).stdout
        return "window id" in out

    def close(self):
        for proc in (self.wm, self.xvfb):
            end(proc)
        shutil.rmtree(self.runtime, ignore_errors=True)

    # --- real input ----------------------------------------------------------------------------

    def centre(self, acc):
        box = acc.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    @staticmethod
    def frame_of(pid):
        """The outer rectangle (x, y, width, height) the window manager drew around pid's window."""
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True, check=True).stdout.split()[0]
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True,
                              check=True).stdout
        field = {key.strip(): value.strip() for key, _, value in
                 (line.partition(":") for line in info.splitlines())}
        x, y = int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"])
        width, height = int(field["Width"]), int(field["Height"])
        extents = subprocess.run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"],
                                 capture_output=True, text=True, check=True).stdout
        if "=" not in extents:
            return None
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        return x - left, y - top, width + left + right, height + top + bottom

    @staticmethod
    def work_area():
        out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True,
                             text=True, check=True).stdout
        return tuple(int(v) for v in out.split("=")[1].split(",")[:4])

    def click(self, acc):
        x, y = self.centre(acc)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def fill(self, field, text, attempts=3):
        """Types text into an edit as a user does, until the edit reads exactly that text.

        Keys typed before the window has the keyboard focus (the window manager gives it on the
        first click, and a loaded machine can take a while) are lost, so the edit is read back
        and, short of the text, cleared and typed again.
        """
        for attempt in range(attempts):
            self.click(field)
            if attempt:
                self.key("ctrl+a", "BackSpace")
            self.type_text(text)
            try:
                wait_for(lambda: self.text_of(field) == text, f"the edit to read {text!r}",
                         seconds=10)
                return
            except Timeout:
                if attempt + 1 == attempts:
                    raise

    def key(self, *keys):
        subprocess.run(["xdotool", "key", *keys], check=True)

    def clipboard(self):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                              timeout=30).stdout

    def screenshot(self, path, acc=None):
        """The whole screen, or only the part that shows acc and its window frame."""
        crop = []
        if acc is not None:
            box = acc.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
            title = 24  # the window manager's title bar above the client area
            crop = ["-crop", f"{box.width}x{box.height + title}+{box.x}+{max(box.y - title, 0)}"]
        subprocess.run(["import", "-window", "root", *crop, path], check=True)


class CompositorUnavailable(Exception):
    pass


class WaylandDesktop(Accessible):
    """A headless weston + the accessibility bus; must run inside dbus-run-session.

    The headless compositor has no seat: no keyboard, pointer or clipboard exists there, so the
    driver acts only through the accessibility bus.
    """

    SOCKET = "quindle-wayland-0"
    # Qt 6.4's Wayland input method, which weston's text-input protocol brings in, asks the seat
    # for its text input when an edit draws its caret, and crashes without a seat; every real
    # session has one. No input method is needed where nothing is typed.
    platform = {"QT_QPA_PLATFORM": "wayland", "QT_IM_MODULE": "none"}

    def __init__(self, width=1280, height=1024):
        if shutil.which("weston") is None:
            raise CompositorUnavailable("weston is not installed (scripts/deps.sh test)")
        self.runtime = private_runtime_dir()
        self.log = os.path.join(self.runtime, "weston.log")
        self.compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.SOCKET}",
             f"--width={width}", f"--height={height}", "--idle-time=0", f"--log={self.log}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        socket = os.path.join(self.runtime, self.SOCKET)
        try:
            wait_for(lambda: os.path.exists(socket) or self.compositor.poll() is not None,
                     "weston's socket", seconds=30)
        except Timeout:
            self.close()
            raise
        if self.compositor.poll() is not None:
            log = self.compositor_log()
            self.close()
            raise RuntimeError("weston did not start:\n" + log)
        os.environ["WAYLAND_DISPLAY"] = self.SOCKET
        for name in ("DISPLAY", "QT_QPA_PLATFORM"):
            os.environ.pop(name, None)
        self.start_accessibility_bus(["WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"])

    def compositor_log(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def close(self):
        end(self.compositor)
        shutil.rmtree(self.runtime, ignore_errors=True)



def end(proc):
    """Asks a helper process to end, and kills it when it does not."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def stop(proc, seconds=30):
    """Waits for the program to end; kills it when it does not."""
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        raise
