"""End to end: how Quindle ends, each scenario a fresh build/quindle on a real X server.

An error that ends the program shows one box and leaves the settings file byte for byte as it
was; a termination signal or the session manager's request at log off stores what a close
stores, stops a running search and exits with status 0, whatever box is open at the time; when
that saving fails, the program says so on standard error and ends with a failure status, no box.

Usage (inside dbus-run-session): ending_test.py BUILD_DIR [SCENARIO...]
"""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from desktop import Desktop, wait_for
from e2e_test import HIVE_HEADER, KEY, hive_values, make_fixture
from xsmp import SessionManager

FATAL_PREFIX = "The application has encountered an error and will now close. Error message - "
GARBAGE = b"this is no settings file\n"

# Values no close of these scenarios writes: a saving shows as all four replaced.
STALE = ['"Target Directory"="/stale/"', '"Window State"=dword:00000002',
         '"Window Height"=dword:00000064', '"Window Width"=dword:00000064']


class Program:
    """One run of the program with a settings home of its own."""

    def __init__(self, desk, build, home):
        self.desk = desk
        self.build = build
        self.home = home
        self.hive = os.path.join(home, "config", "quindle", "registry.reg")
        os.makedirs(os.path.dirname(self.hive))
        self.proc = None
        self.app = None

    def write_hive(self, lines):
        self.write_bytes((HIVE_HEADER + KEY + "".join(line + "\r\n" for line in lines)).encode())

    def write_bytes(self, data):
        # Replaced whole, as the program itself replaces it.
        with open(self.hive + ".new", "wb") as out:
            out.write(data)
        os.replace(self.hive + ".new", self.hive)

    def standard_error(self):
        with open(self.errors, encoding="utf-8", errors="replace") as errors:
            return errors.read()

    def hive_bytes(self):
        with open(self.hive, "rb") as hive:
            return hive.read()

    def values(self):
        return hive_values(os.path.join(self.home, "config"))

    def start(self, env=None):
        self.errors = os.path.join(self.home, "stderr.txt")
        with open(self.errors, "wb") as errors:
            self.proc = self.desk.start(os.path.join(self.build, "quindle"),
                                        {"XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                                         "HOME": self.home, **(env or {})}, stderr=errors)
        self.app = self.desk.application(pid=self.proc.pid)
        return self.app

    def window(self):
        """The main window once start-up has loaded the settings into it."""
        window = self.desk.find_named(self.app, "Quindle", "frame")
        self.desk.find_named(window, "Target directory:", "text")
        return window

    def target(self, window):
        edit = self.desk.find_named(window, "Target directory:", "text")
        return edit.queryText().getText(0, -1)

    def press(self, window, name, role="push button"):
        self.desk.click(self.desk.find_named(window, name, role))

    def showing_alerts(self):
        alerts = []
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            if (child is not None and child.getRoleName() == "alert"
                    and child.getState().contains(self.desk.atspi.STATE_SHOWING)):
                alerts.append(child)
        return alerts

    def box_text(self, box):
        labels = self.desk.atspi.findAllDescendants(
            box, lambda a: a is not None and a.getRoleName() == "label")
        return max((label.name or "" for label in labels), key=len, default="")

    def single_box(self):
        """Waits for a message box, the only one showing; gives it and its message."""
        alerts = wait_for(self.showing_alerts, "a message box")
        assert len(alerts) == 1, f"{len(alerts)} boxes at once"
        return alerts[0], self.box_text(alerts[0])

    def answer_box_and_wait_exit(self, attempts=3):
        """Presses OK on the one box; the program must then end by itself, no other box shown.

        A click made while the window manager is still placing the box is lost on a loaded
        machine; the same box, still the only one showing, is then pressed again. Any other box
        fails the test.
        """
        box, text = self.single_box()
        for attempt in range(attempts):
            self.desk.click(self.desk.find_named(box, "OK", "push button"))
            try:
                return text, self.wait_exit(seconds=10 if attempt + 1 < attempts else 30)
            except AssertionError:
                still = self.showing_alerts()
                if (attempt + 1 == attempts or len(still) != 1
                        or self.box_text(still[0]) != text):
                    raise
                box = still[0]

    def wait_exit(self, seconds=30):
        try:
            code = self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            texts = [self.box_text(alert) for alert in self.showing_alerts()]
            raise AssertionError(f"the program did not end; boxes showing: {texts}") from None
        self.proc = None
        return code

    def signal(self, number):
        self.proc.send_signal(number)

    def kill(self):
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()


# --- fatal errors: nothing written, one box -------------------------------------------------


def expect_fatal_end(program, named, hive):
    """The one box names the fault; once it is answered the program ends with 0, and the
    settings file holds exactly hive: nothing was written."""
    text, code = program.answer_box_and_wait_exit()
    assert text.startswith(FATAL_PREFIX) and named in text, text
    assert code == 0, code
    assert program.hive_bytes() == hive, program.hive_bytes()


def fatal_window_state_at_start(program, fixture):
    """A stored window state of the wrong type ends start-up: the stored folder survives."""
    program.write_hive(['"Target Directory"="/usr/share/doc/"', '"Window State"="maximized"'])
    before = program.hive_bytes()
    program.start()
    expect_fatal_end(program, "Window State", before)


def fatal_wrong_type_at_search(program, fixture):
    """A limit of the wrong type written while the program runs, read when a search starts."""
    program.write_hive([f'"Target Directory"="{fixture}/"'])
    program.start()
    window = program.window()
    text = program.hive_bytes().decode()
    text, count = re.subn(r'^"Result Count Limit"=.*$', '"Result Count Limit"="many"\r', text,
                          flags=re.M)
    assert count == 1, text
    program.write_bytes(text.encode())
    before = program.hive_bytes()
    program.press(window, "Search")
    expect_fatal_end(program, "Result Count Limit", before)


def fatal_unparsable_at_apply(program, fixture):
    """Apply fails on a settings file made unparsable; the close-time write must not follow."""
    program.write_hive([f'"Target Directory"="{fixture}/"'])
    program.start()
    window = program.window()
    program.press(window, "Options", "page tab")
    apply_button = program.desk.find_named(window, "Apply", "push button")
    wait_for(lambda: apply_button.getState().contains(program.desk.atspi.STATE_SHOWING),
             "the Options page")
    program.write_bytes(GARBAGE)
    program.desk.click(apply_button)
    expect_fatal_end(program, program.hive, GARBAGE)


def close_fails_then_sigterm(program, fixture):
    """The close-time write fails; a SIGTERM while its box is open adds no saving and no box."""
    program.write_hive([f'"Target Directory"="{fixture}/"'])
    program.start()
    window = program.window()
    program.write_bytes(GARBAGE)
    program.desk.click(program.desk.find_named(window, "Text to find:", "text"))
    program.desk.key("alt+F4")
    _, text = program.single_box()
    assert text.startswith(FATAL_PREFIX) and program.hive in text, text
    program.signal(signal.SIGTERM)
    code = program.wait_exit()
    assert code == 0, code
    assert program.hive_bytes() == GARBAGE, program.hive_bytes()


# --- a clipboard manager that never answers -------------------------------------------------


def silent_clipboard_manager(program, fixture):
    """Text copied, then the window closed: the program asks the clipboard manager to keep it,
    and ends within about a second when the manager stays silent, not after seconds."""
    manager = subprocess.Popen(
        [sys.executable, os.path.join(os.path.dirname(__file__), "silent_clipboard_manager.py")],
        stdout=subprocess.PIPE, text=True)
    try:
        assert manager.stdout.readline().strip() == "ready"
        program.write_hive([f'"Target Directory"="{fixture}/"'])
        program.start()
        window = program.window()
        desk = program.desk
        desk.fill(desk.find_named(window, "Text to find:", "text"), "needle")
        desk.key("ctrl+a", "ctrl+c")
        wait_for(lambda: desk.clipboard() == b"needle", "the text on the clipboard")

        def visible():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                   str(program.proc.pid)], capture_output=True).returncode == 0

        desk.key("alt+F4")
        wait_for(lambda: not visible(), "the window to close")
        gone = time.monotonic()
        code = program.wait_exit()
        lingered = time.monotonic() - gone
        assert code == 0, code
        assert lingered < 3.0, f"the process ended {lingered:.1f} s after its window"
    finally:
        manager.kill()
        requests = manager.communicate()[0]
    assert "request SAVE_TARGETS" in requests, requests


# --- the system ends the program: saved as by a close, exit status 0 -----------------------


def check_saved_as_closed(program, folder):
    values = program.values()
    assert values.get("Target Directory") == folder, values
    assert values.get("Window State") == 0, values
    assert values.get("Window Width") == 859, values
    assert values.get("Window Height") == 448, values


def ended_by_signal(number, maximized=False, during_search=False, open_box=None):
    def scenario(program, fixture):
        folder = "/usr/" if during_search else fixture + "/"
        state = ['"Window State"=dword:00000002'] if maximized else []
        program.write_hive([f'"Target Directory"="{folder}"'] + state)
        program.start()
        window = program.window()
        assert program.target(window) == folder, program.target(window)
        if during_search:
            # A text found nowhere, in a tree large enough to keep the search busy.
            edit = program.desk.find_named(window, "Text to find:", "text")
            edit.queryEditableText().setTextContents("quindle-no-such-text-\u00e9")
            program.press(window, "Search")
            program.desk.find_named(window, "Stop", "push button")
        if open_box is not None:
            open_box(program, window)
        program.write_hive(STALE)
        program.signal(number)
        code = program.wait_exit()
        assert code == 0, code
        values = program.values()
        assert values.get("Target Directory") == folder, values
        if maximized:
            # The state only: the last normal size stays as it was.
            assert values.get("Window State") == 2, values
            assert values.get("Window Height") == 100 and values.get("Window Width") == 100, values
        else:
            check_saved_as_closed(program, folder)

    return scenario


def settings_made_a_folder(program):
    os.remove(program.hive)
    os.mkdir(program.hive)
    return None


def settings_locked_by_another(program):
    holder = open(program.hive + ".lock", "wb")
    fcntl.flock(holder, fcntl.LOCK_EX)
    return holder


def sigterm_unwritable(make_unwritable):
    """At log-out nobody answers a box: the failed save is said on standard error and the
    program ends by itself with a failure status, a lock held elsewhere waited for a while only."""

    def scenario(program, fixture):
        program.write_hive([f'"Target Directory"="{fixture}/"'])
        program.start()
        program.window()
        holder = make_unwritable(program)
        try:
            began = time.monotonic()
            program.signal(signal.SIGTERM)
            code = program.wait_exit(seconds=15)
            took = time.monotonic() - began
        finally:
            if holder is not None:
                holder.close()
        assert code != 0, code
        assert took < 10, took
        errors = program.standard_error()
        assert "Target Directory" in errors, errors

    return scenario


def about_box(program, window):
    program.press(window, "Info", "menu item")
    program.desk.click(program.desk.find_named(program.app, "About Quindle", "menu item"))
    about = program.desk.find_named(program.app, "About Quindle", "dialog")
    wait_for(lambda: about.getState().contains(program.desk.atspi.STATE_SHOWING),
             "the About box")


def refusal_box(program, window):
    # A folder that vanished since start-up: the Search command refuses it in a box.
    shutil.rmtree(program.target(window))
    program.press(window, "Search")
    program.single_box()


def logout_about_box_open(program, fixture):
    """The session manager asks the program to save before the user logs off."""
    manager = SessionManager()
    try:
        program.write_hive([f'"Target Directory"="{fixture}/"'])
        program.start({"SESSION_MANAGER": manager.address})
        window = program.window()
        wait_for(manager.registered.is_set, "the program to join the session")
        about_box(program, window)
        program.write_hive(STALE)
        manager.log_out()
        code = program.wait_exit()
        assert code == 0, code
        wait_for(manager.save_done.is_set, "the program to report its saving done")
        check_saved_as_closed(program, fixture + "/")
    finally:
        manager.close()


SCENARIOS = {
    "fatal_window_state_at_start": fatal_window_state_at_start,
    "fatal_wrong_type_at_search": fatal_wrong_type_at_search,
    "fatal_unparsable_at_apply": fatal_unparsable_at_apply,
    "close_fails_then_sigterm": close_fails_then_sigterm,
    "sigterm_after_start": ended_by_signal(signal.SIGTERM),
    "sighup_after_start_maximized": ended_by_signal(signal.SIGHUP, maximized=True),
    "sigterm_during_search": ended_by_signal(signal.SIGTERM, during_search=True),
    "sighup_during_search": ended_by_signal(signal.SIGHUP, during_search=True),
    "sigint_about_box_open": ended_by_signal(signal.SIGINT, open_box=about_box),
    "sigterm_message_box_open": ended_by_signal(signal.SIGTERM, open_box=refusal_box),
    "logout_about_box_open": logout_about_box_open,
    "sigterm_settings_a_folder": sigterm_unwritable(settings_made_a_folder),
    "sigterm_settings_locked": sigterm_unwritable(settings_locked_by_another),
    "silent_clipboard_manager": silent_clipboard_manager,
}


def main():
    build = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or list(SCENARIOS)
    work = tempfile.mkdtemp(prefix="quindle-ending-")
    desk = Desktop()
    failed = []
    try:
        for name in names:
            home = os.path.join(work, name)
            fixture = os.path.join(home, "fixture")
            make_fixture(fixture)
            program = Program(desk, build, home)
            try:
                SCENARIOS[name](program, fixture)
                print(f"PASS {name}", flush=True)
            except Exception:  # every failure is reported, and the next scenario still runs
                failed.append(name)
                print(f"FAIL {name}", flush=True)
                traceback.print_exc()
            finally:
                program.kill()
    finally:
        desk.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(names) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
