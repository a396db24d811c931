#!/usr/bin/env bash
# Times quindle-search --preview on large generated files: 21 MB of 400 000 lines with 400 hits
# (hit limit 250), 50 MB with 400 hits or with one hit at the end, and 200 MB of one line with the
# word in its middle or nowhere; the one-line files also as a whole word (-w) and as a regular
# expression (-E). Prints the median wall time and the largest peak resident size over RUNS runs,
# warm cache, and fails when a one-line file's preview holds more than 64 MiB at its peak: a
# preview holds a bounded stretch of a line, whatever the line's length and the mode.
#
# Usage: bench/engine/preview.sh [RUNS]      (default 5)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=preview.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$here/common.sh"
runs=${1:-5}
word=Zyqvarnite

build_release quindle-search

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
over=0
for run in 21mb-400-hits 50mb-400-hits 50mb-1-hit 200mb-one-line 200mb-one-line-no-hit \
    "200mb-one-line -w" "200mb-one-line-no-hit -w" "200mb-one-line -E" \
    "200mb-one-line-no-hit -E"; do
    read -r file mode <<<"$run"
    times=()
    peak=0
    for ((i = 0; i < runs; i++)); do
        # shellcheck disable=SC2086 # the mode is one option or none
        /usr/bin/time -f '%e %M' -o "$tmp/time" "$qs" --preview "$tmp/$file.txt" --text "$word" \
            --hit-limit 250 $mode >/dev/null 2>&1 || true # 1: nothing found
        # The last line: a failing command's status comes first.
        read -r seconds kib < <(tail -n 1 "$tmp/time")
        times+=("$seconds")
        ((kib > peak)) && peak=$kib
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    printf '%-25s %s bytes  median %s s  peak %s KiB  (runs: %s)\n' "$run" \
        "$(stat -c %s "$tmp/$file.txt")" "$median" "$peak" "${times[*]}"
    if [[ $file == 200mb-one-line* ]] && ((peak > 65536)); then
        echo "FAIL: $run held $peak KiB at its peak, more than 65536" >&2
        over=1
    fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$over"
