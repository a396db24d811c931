#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source of an ordinary build (default
# build/, which must have been configured: CMake writes its compile_commands.json) and over the
# fuzzers, which only the clang fuzz build compiles. Any finding fails the run. Files run in
# parallel, one per core; the whole tree takes several minutes, so while working name only the
# files changed (sources or headers) after the build directory.
# Usage: scripts/tidy.sh [build-dir [file...]]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
ours="^$PWD/(src|tools|tests|bench)/"
tidy=(clang-tidy -quiet -p "$build" "-header-filter=$ours")
if [ $# -gt 0 ]; then
    # A file outside the compile database (a header, a fuzzer) borrows the flags of its nearest
    # neighbour there.
    printf '%s\0' "$@" | xargs -0 -n1 -P "$(nproc)" "${tidy[@]}"
    exit
fi
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "-header-filter=$ours" "$ours"
printf '%s\0' tests/fuzz/*.cpp | xargs -0 -n1 -P "$(nproc)" "${tidy[@]}"
