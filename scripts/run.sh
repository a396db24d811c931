#!/usr/bin/env bash
# Builds Quindle (installing missing Debian packages) and starts it. Without a display, Quindle
# runs on a virtual one instead: a sample search is made and a screenshot of it written.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/quindle "$@"
fi

bash scripts/deps.sh build test
shot=${QUINDLE_SCREENSHOT:-$PWD/quindle-screenshot.png}
echo "No display is available: starting Quindle on a virtual display (Xvfb)."
dbus-run-session -- /usr/bin/python3 scripts/screenshot.py build "$shot"
cat <<TEXT
Quindle ran a sample search there; its window is in $shot.
To use Quindle itself, run this command again in a desktop session (where DISPLAY or
WAYLAND_DISPLAY is set), or over ssh -X; the window then opens on your screen.
TEXT
