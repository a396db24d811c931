"""End to end on Wayland: Quindle as a native client of a headless weston.

It starts on Qt's Wayland platform with its window decorations, searches, takes a folder from the
folder dialog, shows and closes the About box, hands a hit to the file manager and closes with its
settings saved. A headless compositor has no seat, so typing, clicking, the clipboard's contents
and dragging a hit out are shown by the tests on X only; here the driver acts through the
accessibility bus, and the copy commands need only leave the window working.

Usage (inside dbus-run-session): e2e_wayland.py BUILD_DIR
Exit status 77 (a skip) only when weston is not installed at all.
"""

import os
import re
import shutil
import sys
import tempfile
import urllib.parse

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from desktop import CompositorUnavailable, WaylandDesktop, stop, wait_for  # noqa: E402
from e2e_test import hive_values  # noqa: E402

SKIPPED = 77
HIVE = ("Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\r\n")
FILE_MANAGER = """<node><interface name="org.freedesktop.FileManager1">
<method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""


class FakeFileManager:
    """The desktop's file manager on the session bus, recording what it is asked to show."""

    def __init__(self):
        self.shown = []
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        info = Gio.DBusNodeInfo.new_for_xml(FILE_MANAGER).interfaces[0]
        self.bus.register_object("/org/freedesktop/FileManager1", info, self._call)
        Gio.bus_own_name_on_connection(self.bus, "org.freedesktop.FileManager1",
                                       Gio.BusNameOwnerFlags.NONE)

    def _call(self, _bus, _sender, _path, _interface, method, parameters, invocation):
        if method == "ShowItems":
            self.shown.append(parameters.unpack()[0])
        invocation.return_value(None)

    def calls(self):
        while GLib.MainContext.default().iteration(False):
            pass
        return self.shown


def loaded_plugins(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        return set(re.findall(r"/qt6/plugins/(\S+\.so)", maps.read()))


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="quindle-e2e-wayland-")
    fixture = os.path.join(work, "fixture")
    for name in ("alpha.txt", "sub/beta.txt", "sub/deeper/gamma.txt"):
        os.makedirs(os.path.dirname(os.path.join(fixture, name)), exist_ok=True)
        with open(os.path.join(fixture, name), "w", encoding="utf-8") as out:
            out.write("a needle\n")
    config_home = os.path.join(work, "config")
    os.makedirs(os.path.join(config_home, "quindle"))
    with open(os.path.join(config_home, "quindle", "registry.reg"), "w", encoding="utf-8") as out:
        out.write(HIVE + f'"Target Directory"="{fixture}/"\r\n')

    try:
        desk = WaylandDesktop()
    except CompositorUnavailable as reason:
        print(f"SKIPPED: no Wayland compositor: {reason}")
        sys.exit(SKIPPED)
    proc = None
    try:
        file_manager = FakeFileManager()
        proc = desk.start(os.path.join(build, "quindle"),
                          {"XDG_CONFIG_HOME": config_home, "HOME": work})
        app = desk.application(pid=proc.pid)
        window = desk.find_named(app, "Quindle", "frame")
        # Natively on Wayland, drawing its own title bar: weston leaves decorations to clients.
        wanted = {"wayland-shell-integration/libxdg-shell.so",
                  "wayland-decoration-client/libbradient.so"}
        plugins = wait_for(lambda: wanted <= loaded_plugins(proc.pid) and loaded_plugins(proc.pid),
                           "the shell integration and the decorations")
        assert any(p.startswith("platforms/libqwayland") for p in plugins), plugins
        assert "platforms/libqxcb.so" not in plugins, plugins

        desk.set_text(desk.find_named(window, "Text to find:", "text"), "needle")
        desk.press(desk.find_named(window, "Search", "push button"))
        desk.find_named(window, "Found 3 file(s).", seconds=120)

        # The folder dialog, modal over the window and opened at the target, gives the next
        # search its folder: a subfolder named in its name field.
        desk.press(desk.find_named(window, "Select Target Directory...", "push button"))
        dialog = desk.find_named(app, "Select Directory", "dialog")
        chosen = os.path.join(fixture, "sub")
        desk.set_text(desk.find_named(dialog, "Directory:", "text"), "sub")
        desk.press(desk.find_named(dialog, "Choose", "push button"))
        target = desk.find_named(window, "Target directory:", "text")
        wait_for(lambda: desk.text_of(target) == chosen + "/", "the chosen folder as target")
        desk.press(desk.find_named(window, "Search", "push button"))
        desk.find_named(window, "Found 2 file(s).", seconds=120)

        # The copy commands have no seat to own a clipboard here; the window goes on working.
        desk.press(desk.find_named(app, "Copy results to Clipboard", "menu item"))

        # The file manager is asked to show the selected hit.
        table = desk.results_table(window)
        table.addRowSelection(0)
        row_path = os.path.join(table.getAccessibleAt(0, 1).name,
                                table.getAccessibleAt(0, 0).name)
        location = desk.find_named(app, "Open file location", "menu item")
        wait_for(lambda: location.getState().contains(desk.atspi.STATE_ENABLED),
                 "Open file location to be enabled")
        desk.press(location)
        want = "file://" + urllib.parse.quote(row_path)
        wait_for(lambda: file_manager.calls() == [[want]], "the file manager's call")

        desk.press(desk.find_named(app, "About Quindle", "menu item"))
        about = desk.find_named(app, "Tarnwick Website", "push button").parent
        desk.press(desk.find_named(about, "Close", "push button"))
        wait_for(lambda: not about.getState().contains(desk.atspi.STATE_SHOWING),
                 "the About box to close")

        desk.press(desk.find_named(app, "Close", "menu item"))
        code = stop(proc)
        proc = None
        assert code == 0, f"exit code {code}"
        values = hive_values(config_home)
        assert values.get("Target Directory") == chosen + "/", values
        assert values.get("Window Width") == 859 and values.get("Window Height") == 448, values
    except BaseException:
        print(desk.compositor_log(), file=sys.stderr)
        raise
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        desk.close()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
