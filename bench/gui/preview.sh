#!/usr/bin/env bash
# Builds the preview benchmark as Release and runs it offscreen: a 50 MB hit with 400 hits and
# one with a single hit at its end, each selected RUNS times in the real window; prints the
# selection's own time, when the hits were drawn, the worst stall of the window's thread and the
# peak memory the preview added.
#
# Usage: bench/gui/preview.sh [RUNS]      (default 5)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/build-bench-gui

"$repo/scripts/deps.sh" build
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_preview -j2 >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    "$build/bench/gui/bench_preview" "$@"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
