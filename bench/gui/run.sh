#!/usr/bin/env bash
# Builds a window benchmark as Release and runs it offscreen.
#
# Usage: bench/gui/run.sh [FILE-COUNT [columns]]
#                                          100 000 hits (or FILE-COUNT) from a generated tree: the
#                                          worst GUI stall while they arrive and the time from the
#                                          worker's completion to the last row listed, unsorted
#                                          and sorted by Directory; with "columns", the size and
#                                          date columns shown
#        bench/gui/run.sh preview [RUNS]   a 50 MB hit with 400 hits, one with a single hit at
#                                          its end and a 30 MB hit of one line, each selected RUNS
#                                          (5) times, then a 200 MB file of one line previewed as
#                                          often: the selection's own time, when the hits were
#                                          drawn, the worst stall and the peak memory the preview
#                                          added
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/build-bench-gui
target=bench_gui_responsiveness
if [ "${1:-}" = preview ]; then
    target=bench_preview
    shift
fi

"$repo/scripts/deps.sh" build
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_TESTS=OFF >/dev/null
cmake --build "$build" --target "$target" -j2 >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    "$build/bench/gui/$target" "$@"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
