#!/usr/bin/env bash
# Times quindle-search --preview on large generated files: 21 MB of 400 000 lines with 400 hits
# (hit limit 250), 50 MB with 400 hits or with one hit at the end, and 200 MB of one line with the
# word in its middle or nowhere. Prints the median wall time and the largest peak resident size
# over RUNS runs, warm cache.
#
# Usage: bench/engine/preview.sh [RUNS]      (default 5)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
runs=${1:-5}
build=$repo/build-bench
word=Zyqvarnite

"$repo/scripts/deps.sh" bench
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_GUI=OFF \
    -DQUINDLE_TESTS=OFF >/dev/null
cmake --build "$build" --target quindle-search -j2 >/dev/null
qs=$build/quindle-search

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# LINES lines of LENGTH bytes (newline included); HITS of them, spread evenly and the last one
# among them, hold the word.
make_file() {
    local lines=$1 length=$2 hits=$3
    awk -v lines="$lines" -v length_="$length" -v hits="$hits" -v word="$word" 'BEGIN {
        every = int(lines / hits); pad = sprintf("%*s", length_, ""); gsub(/ /, "x", pad)
        for (i = 1; i <= lines; i++) {
            text = sprintf("%08d the lazy dog ", i)
            if (i % every == 0 && i > lines - every * hits) text = text word " "
            print substr(text pad, 1, length_ - 1)
        }
    }'
}
make_file 400000 53 400 >"$tmp/21mb-400-hits.txt"
make_file 524288 100 400 >"$tmp/50mb-400-hits.txt"
make_file 524288 100 1 >"$tmp/50mb-1-hit.txt"
# One line of 200 MiB of x, with the word after its first half or not at all.
one_line() {
    head -c 104857600 /dev/zero | tr '\0' x
    printf '%s' "$1"
    head -c 104857600 /dev/zero | tr '\0' x
}
one_line "$word" >"$tmp/200mb-one-line.txt"
one_line "" >"$tmp/200mb-one-line-no-hit.txt"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for file in 21mb-400-hits 50mb-400-hits 50mb-1-hit 200mb-one-line 200mb-one-line-no-hit; do
    times=()
    peak=0
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -f '%e %M' -o "$tmp/time" "$qs" --preview "$tmp/$file.txt" --text "$word" \
            --hit-limit 250 >/dev/null 2>&1
        read -r seconds kib <"$tmp/time"
        times+=("$seconds")
        ((kib > peak)) && peak=$kib
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    printf '%-22s %s bytes  median %s s  peak %s KiB  (runs: %s)\n' "$file" \
        "$(stat -c %s "$tmp/$file.txt")" "$median" "$peak" "${times[*]}"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
