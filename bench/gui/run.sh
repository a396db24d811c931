#!/usr/bin/env bash
# Builds the window's responsiveness benchmark as Release and runs it offscreen: 100 000 hits
# from a generated tree, the worst GUI stall while they arrive and the time from the worker's
# completion to the last row listed, unsorted and sorted by Directory.
#
# Usage: bench/gui/run.sh [FILE-COUNT]      (default 100000)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/build-bench-gui

"$repo/scripts/deps.sh" build
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_gui_responsiveness -j2 >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    "$build/bench/gui/bench_gui_responsiveness" "$@"
