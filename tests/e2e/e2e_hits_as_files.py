"""End to end: hits leave Quindle as files on a real X server.

A double-click opens a hit with the desktop's application for it; Ctrl+C and "Copy results to
Clipboard" offer text/uri-list with each path's exact bytes, a name that is not UTF-8 included;
a row dragged onto another application arrives as that file.

Usage (inside dbus-run-session): e2e_hits_as_files.py BUILD_DIR DROP_TARGET
"""

import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from desktop import Desktop, stop, wait_for

HIVE = ("Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\r\n")


def uri(path):
    return b"file://" + urllib.parse.quote_from_bytes(path, safe="/").encode("ascii")


def private_desktop(work):
    """An application for plain text that records the file it was started on."""
    data = os.path.join(work, "data", "applications")
    os.makedirs(data)
    os.makedirs(os.path.join(work, "sys"))
    os.symlink("/usr/share/mime", os.path.join(work, "sys", "mime"))
    recorder = os.path.join(work, "record.sh")
    with open(recorder, "w") as out:
        out.write('#!/bin/sh\nprintf %s "$1" > "$0.part" && mv "$0.part" "$0.opened"\n')
    os.chmod(recorder, 0o755)
    with open(os.path.join(data, "recorder.desktop"), "w") as out:
        out.write(f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %f\n")
    with open(os.path.join(data, "mimeinfo.cache"), "w") as out:
        out.write("[MIME Cache]\ntext/plain=recorder.desktop;\n")
    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "quindle"))
    with open(os.path.join(config, "mimeapps.list"), "w") as out:
        out.write("[Default Applications]\ntext/plain=recorder.desktop\n")
    return recorder + ".opened", {
        "HOME": work, "XDG_CONFIG_HOME": config, "XDG_CONFIG_DIRS": os.path.join(work, "none"),
        "XDG_DATA_HOME": os.path.join(work, "data"), "XDG_DATA_DIRS": os.path.join(work, "sys"),
        "GIO_USE_VFS": "local"}


def read_when_there(path):
    return wait_for(lambda: os.path.exists(path) and open(path, "rb").read(), path)


def main():
    build = os.path.abspath(sys.argv[1])
    drop_target = sys.argv[2]
    work = tempfile.mkdtemp(prefix="quindle-e2e-files-")
    fixture = os.path.join(work, "fixture").encode()
    os.makedirs(fixture)
    plain = fixture + b"/plain needle.txt"
    latin1 = fixture + b"/caf\xe9 needle.txt"
    for path in (plain, latin1):
        with open(path, "wb") as out:
            out.write(b"a needle\n")
    opened, env = private_desktop(work)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "quindle", "registry.reg"), "wb") as out:
        out.write(HIVE.encode() + b'"Target Directory"="' + fixture + b'/"\r\n')
    expected = subprocess.run([os.path.join(build, "quindle-search"), "--text", "needle",
                               fixture], capture_output=True, check=True).stdout.splitlines()
    assert sorted(expected) == sorted([plain, latin1]), expected

    desk = Desktop()
    procs = []
    try:
        dropped = os.path.join(work, "dropped")
        target_env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        procs.append(subprocess.Popen([drop_target, dropped], env=target_env))
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Drop Target$",
                        "windowmove", "--sync", "0", "0"], check=True, timeout=60)
        procs.append(desk.start(os.path.join(build, "quindle"), env))
        app = desk.application()
        window = desk.find_named(app, "Quindle", "frame")
        desk.fill(desk.find_named(window, "Text to find:", "text"), "needle")
        desk.key("Return")
        desk.find(window, lambda a: a is not None and a.name == "Found 2 file(s).",
                  "the completion text", seconds=120)
        table = desk.results_table(window)
        row = expected.index(plain)
        cell = table.getAccessibleAt(row, 0)

        # Ctrl+C on the selected hit: its whole path, as text and as a file.
        desk.click(cell)
        desk.key("ctrl+c")
        wait_for(lambda: desk.clipboard() == plain, "the hit's path on the clipboard")
        wait_for(lambda: clipboard_uris(desk) == uri(plain) + b"\r\n", "the hit as a file")

        # Copy results: the plain text as designed, the exact bytes in text/uri-list.
        desk.click(desk.find_named(window, "File", "menu item"))
        desk.click(desk.find_named(app, "Copy results to Clipboard", "menu item"))
        want = b"".join(uri(path) + b"\r\n" for path in expected)
        wait_for(lambda: clipboard_uris(desk) == want, "every hit as a file on the clipboard")

        # A double-click opens the hit with the application for its type.
        x, y = desk.centre(cell)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat",
                        "2", "--delay", "60", "1"], check=True)
        assert read_when_there(opened) == plain

        # Dragged onto another application, the row arrives as the file. The button is let go
        # only once the target has seen the drag: a busy machine may start it late.
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"],
                       check=True)
        for step in range(1, 11):
            px = x + (150 - x) * step // 10
            py = y + (150 - y) * step // 10
            subprocess.run(["xdotool", "mousemove", "--sync", str(px), str(py)], check=True)
        wiggle = iter(range(10**6))

        def entered():
            subprocess.run(["xdotool", "mousemove", "--sync", str(150 + next(wiggle) % 5), "150"],
                           check=True)
            return os.path.exists(dropped + ".entered")

        wait_for(entered, "the drag to reach the other application")
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        got = read_when_there(dropped)
        assert got == uri(plain) + b"\r\n\n--\n" + plain, got

        desk.key("ctrl+q")
        code = stop(procs.pop())
        assert code == 0, f"exit code {code}"
    finally:
        for proc in procs:
            proc.kill()
            proc.wait()
        desk.close()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


def clipboard_uris(desk):
    return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list"],
                          capture_output=True, timeout=30).stdout


if __name__ == "__main__":
    main()
