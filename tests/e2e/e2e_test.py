"""End to end: a user searches, copies the hit list and closes Quindle on a real X server, and
restores a window that started maximised.

Usage (inside dbus-run-session): e2e_test.py BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from desktop import Desktop, stop, wait_for

HIVE_HEADER = "Windows Registry Editor Version 5.00\r\n\r\n"
KEY = "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\r\n"


def make_fixture(root):
    files = {
        "alpha.txt": "first line\nthe needle is here\n",
        "notes.log": "a needle in a log file\n",
        "plain.txt": "nothing to see\n",
        "sub/beta.txt": "Needle in capitals\n",
        "sub/deeper/gamma.txt": "one more needle\n",
    }
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)


def write_hive(config_home, target, more=""):
    folder = os.path.join(config_home, "quindle")
    os.makedirs(folder, exist_ok=True)
    escaped = target.replace("\\", "\\\\").replace('"', '\\"')
    with open(os.path.join(folder, "registry.reg"), "w", encoding="utf-8") as out:
        out.write(HIVE_HEADER + KEY + f'"Target Directory"="{escaped}"\r\n' + more)


def hive_values(config_home):
    with open(os.path.join(config_home, "quindle", "registry.reg"), encoding="utf-8") as hive:
        text = hive.read()
    values = {}
    for name, kind, data in re.findall(r'^"([^"]+)"=(dword:|")(.*?)"?\r?$', text, re.M):
        values[name] = int(data, 16) if kind == "dword:" else data
    return values


def expected_paths(build, fixture):
    out = subprocess.run([os.path.join(build, "quindle-search"), "--name", "txt", "--text",
                          "needle", fixture + "/"], capture_output=True, check=True).stdout
    return out.splitlines()


def wait_centred(desk, pid):
    """Waits until the outer frame, title bar included, sits in the middle of the free area."""
    ax, ay, aw, ah = desk.work_area()

    def centred():
        frame = desk.frame_of(pid)
        return frame if frame and all(
            abs(2 * (start - area) + size - extent) <= 4
            for start, size, area, extent in zip(frame[:2], frame[2:], (ax, ay), (aw, ah))
        ) else None

    try:
        wait_for(centred, "the frame centred", seconds=10)
    except Exception:
        raise AssertionError(f"frame {desk.frame_of(pid)} in {(ax, ay, aw, ah)}")


def restored_from_maximised(build, desk, work):
    """A window that starts maximised is centred, frame and all, when the user restores it."""
    config_home = os.path.join(work, "config-maximised")
    write_hive(config_home, work + "/", '"Window State"=dword:00000002\r\n')
    proc = desk.start(os.path.join(build, "quindle"),
                      {"XDG_CONFIG_HOME": config_home, "HOME": work})
    try:
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                              str(proc.pid)], capture_output=True, text=True,
                             check=True).stdout.split()[0]

        def state():
            return subprocess.run(["xprop", "-id", wid, "_NET_WM_STATE"], capture_output=True,
                                  text=True).stdout

        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in state(), "the window maximised")
        subprocess.run(["wmctrl", "-i", "-r", wid, "-b", "remove,maximized_vert,maximized_horz"],
                       check=True)
        wait_for(lambda: "MAXIMIZED" not in state(), "the window restored")
        wait_centred(desk, proc.pid)
        desk.key("alt+F4")
        code = stop(proc)
        proc = None
        assert code == 0, f"exit code {code}"
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="quindle-e2e-")
    fixture = os.path.join(work, "fixture")
    config_home = os.path.join(work, "config")
    make_fixture(fixture)
    write_hive(config_home, fixture + "/")
    expected = expected_paths(build, fixture)
    assert len(expected) == 3, expected

    desk = Desktop()
    proc = None
    try:
        proc = desk.start(os.path.join(build, "quindle"),
                          {"XDG_CONFIG_HOME": config_home, "HOME": work})
        app = desk.application()
        window = desk.find_named(app, "Quindle", "frame")
        wait_centred(desk, proc.pid)
        desk.fill(desk.find_named(window, "File name or extension:", "text"), "txt")
        desk.fill(desk.find_named(window, "Text to find:", "text"), "needle")
        desk.key("Return")

        found = re.compile(r"^Found (\d+) file\(s\)\.$")
        status = desk.find(window, lambda a: a is not None and found.match(a.name or ""),
                           "the completion text", seconds=120)
        count = int(found.match(status.name).group(1))
        assert count == len(expected), (status.name, expected)

        table = desk.results_table(window)
        assert table.nRows == len(expected), table.nRows
        desk.click(table.getAccessibleAt(0, 0))

        desk.click(desk.find_named(window, "File", "menu item"))
        item = desk.find_named(app, "Copy results to Clipboard", "menu item")
        wait_for(lambda: item.getState().contains(desk.atspi.STATE_ENABLED),
                 "Copy results to be enabled")
        desk.click(item)
        want = b"".join(path + b"\r\n" for path in expected)
        wait_for(lambda: desk.clipboard() == want, "the hit list on the clipboard")

        desk.key("alt+F4")
        code = stop(proc)
        proc = None
        assert code == 0, f"exit code {code}"

        values = hive_values(config_home)
        assert values.get("Window State") == 0, values
        assert values.get("Window Width") == 859 and values.get("Window Height") == 448, values
        assert values.get("Target Directory") == fixture + "/", values

        restored_from_maximised(build, desk, work)
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        desk.close()
        shutil.rmtree(work, ignore_errors=True)
    print("2 passed, 0 failed")


if __name__ == "__main__":
    main()
