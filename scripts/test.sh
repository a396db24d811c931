#!/usr/bin/env bash
# Builds Quindle and runs every test: the ordinary build, then every test again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, and a
# bounded run of each fuzzer, with clang-tidy over the ordinary build's sources. Any failure,
# finding or sanitizer report fails the run. QUINDLE_QUICK=1 runs the ordinary build's tests only.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh build test
jobs=$(nproc)
stage() { printf '\n=== %s (%s)\n' "$1" "$(date +%T)"; }

stage "build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

[ "${QUINDLE_QUICK:-0}" = 1 ] && exit 0

stage "clang-tidy"
bash scripts/tidy.sh build

# Sanitizer trees use clang; the real-window and package tests belong to the ordinary build.
sanitized() {
    local dir=$1 sanitizers=$2 areas=$3
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DQUINDLE_SANITIZE=$sanitizers" "-DQUINDLE_TEST_AREAS=$areas" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900
}
# The slow unwinder gives whole allocation stacks through libraries built without frame
# pointers (GLib, GIO), which the leak suppressions name; it roughly doubles the ASan stage's test
# time, a few tens of seconds.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
sanitized build-asan "address;undefined" "all"

stage "ThreadSanitizer"
sanitized build-tsan "thread" "platform;engine;gui"

stage "fuzzing"
bash tests/fuzz/run.sh build-fuzz "${QUINDLE_FUZZ_SECONDS:-60}"
stage "done"
