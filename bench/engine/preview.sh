#!/usr/bin/env bash
# Times quindle-search --preview on large generated files: 21 MB of 400 000 lines with 400 hits
# (hit limit 250), 50 MB with 400 hits or with one hit at the end, and 200 MB of one line with the
# word in its middle or nowhere; the one-line files also as a whole word (-w) and as a regular
# expression (-E). Then searches the folder of each one-line file (--size-limit 500M) for the word
# as a whole word and as regular expressions with and without a literal to look for first, and
# with one whose match is decided only at the line's end; and previews the 50 MB file with a
# context of 2 000 000 000 lines. Prints the median wall time and the largest peak resident size
# over RUNS runs, warm cache, and fails when a preview or a search of a one-line file, or the
# preview with that context, holds more than 64 MiB at its peak: each holds a bounded stretch of
# a line and a bounded number of lines, whatever the line's length, the mode and the context.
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
# A folder per one-line file, for the searches.
for file in 200mb-one-line 200mb-one-line-no-hit; do
    mkdir "$tmp/$file"
    ln "$tmp/$file.txt" "$tmp/$file/"
done
# A date has '-' to look for first; with an alternative at the top there is nothing to look for.
date='[0-9]{4}-[0-9]{2}-[0-9]{2}'
either="$date|$word"
# A match that stays undecided to the line's end: held up to its bound, then the file is reported.
undecided='^x.*y$'

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
over=0
for run in 21mb-400-hits 50mb-400-hits 50mb-1-hit 200mb-one-line 200mb-one-line-no-hit \
    "200mb-one-line -w" "200mb-one-line-no-hit -w" "200mb-one-line -E" \
    "200mb-one-line-no-hit -E" "search 200mb-one-line -w" "search 200mb-one-line-no-hit -w" \
    "search 200mb-one-line -E" "search 200mb-one-line-no-hit -E" \
    "search 200mb-one-line-no-hit -E $date" "search 200mb-one-line -E $either" \
    "search 200mb-one-line -E $undecided" "50mb-1-hit --context=2000000000"; do
    read -r first rest <<<"$run"
    search=0
    [[ $first == search ]] && search=1 && run=$rest
    read -r file mode text <<<"$run"
    text=${text:-$word}
    [[ $search == 1 ]] && run="search $run"
    times=()
    peak=0
    for ((i = 0; i < runs; i++)); do
        if ((search)); then
            # shellcheck disable=SC2086 # the mode is one option
            /usr/bin/time -f '%e %M' -o "$tmp/time" "$qs" --size-limit 500M --text "$text" \
                $mode "$tmp/$file" >/dev/null 2>&1 || true # 1: nothing found
        else
            # shellcheck disable=SC2086 # the mode is one option or none
            /usr/bin/time -f '%e %M' -o "$tmp/time" "$qs" --preview "$tmp/$file.txt" \
                --text "$text" --hit-limit 250 $mode >/dev/null 2>&1 || true # 1: nothing found
        fi
        # The last line: a failing command's status comes first.
        read -r seconds kib < <(tail -n 1 "$tmp/time")
        times+=("$seconds")
        ((kib > peak)) && peak=$kib
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    printf '%-45s %s bytes  median %s s  peak %s KiB  (runs: %s)\n' "$run" \
        "$(stat -c %s "$tmp/$file.txt")" "$median" "$peak" "${times[*]}"
    if [[ $file == 200mb-one-line* || $mode == --context=* ]] && ((peak > 65536)); then
        echo "FAIL: $run held $peak KiB at its peak, more than 65536" >&2
        over=1
    fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$over"
