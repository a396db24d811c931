#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for a bounded time, starting from its committed
# seed corpus (which stays as it is). A crash, a difference or a sanitizer report fails the run.
# Usage: tests/fuzz/run.sh BUILD_DIR SECONDS_PER_FUZZER
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1
seconds=$2

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUINDLE_GUI=OFF -DQUINDLE_TESTS=OFF -DQUINDLE_FUZZ=ON \
    "-DQUINDLE_SANITIZE=address;undefined;fuzzer-no-link" >/dev/null
fuzzers=$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
# The seed maker is built too, so that it keeps building; the run does not use it.
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $fuzzers make_versioninfo_seeds

# The fuzzers' own sanitizer settings, whatever the caller's: the fast unwinder, since a fuzzer
# allocates on every run and its leaks are in our code.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for name in $fuzzers; do
    fuzzer="$build/tests/fuzz/$name"
    seeds=tests/fuzz/corpus/${name#fuzz_}
    work="$build/corpus-${name#fuzz_}"
    mkdir -p "$work"
    log="$build/$name.log"
    options=()
    dict=tests/fuzz/${name#fuzz_}.dict
    [ -f "$dict" ] && options+=("-dict=$dict")
    # A failing input is kept beside the log (crash-*, timeout-*, leak-*) to be turned into a test.
    if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/$name-" "${options[@]}" \
        "$work" "$seeds" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "$name: ok, $runs executions, corpus $(ls "$work" | wc -l) files"
    else
        echo "$name: FAILED (log follows)"
        tail -n 60 "$log"
        status=1
    fi
done
[ $status -eq 0 ] && echo "fuzzing: $(wc -w <<<"$fuzzers") passed, 0 failed"
exit $status
