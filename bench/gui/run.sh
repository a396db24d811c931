#!/usr/bin/env bash
# Builds the window benchmark as Release and runs it offscreen.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target bench_gui_responsiveness -j "$(nproc)"
QT_QPA_PLATFORM=offscreen build-bench/bench/gui/bench_gui_responsiveness "$@"
