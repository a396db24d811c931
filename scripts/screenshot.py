"""Starts Quindle on a virtual display, runs a search, previews the first hit and writes a
screenshot of the screen.

Usage (inside dbus-run-session): screenshot.py [--features] BUILD_DIR OUTPUT.png [FOLDER NAME TEXT]
Without FOLDER, a small sample folder is made and searched. With --features the window shows the
additions to the designed one in use: the Size and Modified columns, a filter, a regular
expression (the text field's badge) and a preview with a line of context.
"""

import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, stop, wait_for  # noqa: E402

SAMPLE = {
    "notes/meeting.txt": "Agenda\n  - budget review\n  - the quartz order is late\n",
    "notes/todo.md": "# To do\n- call the quartz supplier\n- renew the licence\n",
    "src/main.cpp": "// quartz: the crystal cache\nint main() { return 0; }\n",
    "src/readme.txt": "Nothing about minerals here.\n",
    "letters/2026-11-02.txt": "Dear Sir,\nyour smoky QUARTZ arrived today.\nRegards\n",
}


def make_sample(root):
    for name, text in SAMPLE.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)


# The settings of a user who turned the additions on, as the hive stores them; the window a little
# wider than designed, as the user would make it for the columns and the preview together.
FEATURES = ('"Window State"=dword:00000000\r\n'
            '"Window Width"=dword:00000424\r\n'
            '"Size Column"=dword:00000001\r\n'
            '"Modified Column"=dword:00000001\r\n'
            '"Lines of Context"=dword:00000001\r\n'
            '"Modified Filter"=dword:00000004\r\n'
            '"Text Mode"="regular expression"\r\n')


def main():
    arguments = sys.argv[1:]
    features = "--features" in arguments
    if features:
        arguments.remove("--features")
    build, output = os.path.abspath(arguments[0]), os.path.abspath(arguments[1])
    work = tempfile.mkdtemp(prefix="quindle-shot-")
    if len(arguments) > 2:
        folder, name, text = arguments[2:5]
    else:
        folder, name = os.path.join(work, "Documents"), ""
        text = "quartz|crystal" if features else "quartz"
        make_sample(folder)
    config = os.path.join(work, "config", "quindle")
    os.makedirs(config)
    target = folder.rstrip("/") + "/"
    with open(os.path.join(config, "registry.reg"), "w", encoding="utf-8") as hive:
        hive.write("Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\r\n"
                   '"Target Directory"="%s"\r\n'
                   % target.replace("\\", "\\\\").replace('"', '\\"'))
        if features:
            hive.write(FEATURES)

    desk = Desktop(1100, 640)
    proc = desk.start(os.path.join(build, "quindle"),
                      {"XDG_CONFIG_HOME": os.path.join(work, "config"), "HOME": work})
    try:
        window = desk.find_named(desk.application(), "Quindle", "frame")
        if name:
            desk.click(desk.find_named(window, "File name or extension:", "text"))
            desk.type_text(name)
        desk.click(desk.find_named(window, "Text to find:", "text"))
        desk.type_text(text)
        desk.key("Return")
        found = re.compile(r"^Found \d+ file\(s\)\.$")
        desk.find(window, lambda a: a is not None and found.match(a.name or ""), "the search",
                  seconds=300)
        table = desk.results_table(window)
        if table.nRows:
            desk.click(table.getAccessibleAt(0, 0))
            preview = desk.find_named(window, "Preview")
            wait_for(lambda: "found containing" in preview.queryText().getText(0, -1),
                     "the preview")
        desk.screenshot(output, window)
        desk.key("alt+F4")
        stop(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        desk.close()
        shutil.rmtree(work, ignore_errors=True)
    print("Screenshot written to " + output)


if __name__ == "__main__":
    main()
