#!/usr/bin/env bash
# Times quindle-search's content and name searches against GNU grep, ripgrep and find, on the
# synthetic tree of quindle-corpus-gen and on Linux's sources, warm cache, runs alternating
# between the tools, output into a pipe. Prints median times, ratios and peak memory.
#
# Usage: bench/engine/run.sh [RUNS]      (RUNS >= 5, default 5)
# Takes both cores for several minutes: run it now and then, not in a loop.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
runs=${1:-5}
[ "$runs" -ge 5 ] || { echo "run.sh: RUNS must be at least 5" >&2; exit 2; }
build=$repo/build-bench
corpus=$repo/bench/corpus
word=Zyqvarnite

"$repo/scripts/deps.sh" bench
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_GUI=OFF \
    -DQUINDLE_TESTS=OFF >/dev/null
cmake --build "$build" --target quindle-search quindle-corpus-gen -j2 >/dev/null
qs=$build/quindle-search

mkdir -p "$corpus"
synthetic=$corpus/synthetic
generator=$build/bench/engine/quindle-corpus-gen
# A tree older than its generator is written again.
if [ ! "$synthetic/complete" -nt "$generator" ]; then
    rm -rf "$synthetic"
    "$generator" "$synthetic"
    touch "$synthetic/complete"
fi
linux=$corpus/linux-source-6.1
if [ ! -f "$corpus/linux-complete" ]; then
    rm -rf "$linux"
    tar -xJf /usr/src/linux-source-6.1.tar.xz -C "$corpus"
    touch "$corpus/linux-complete"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The synthetic tree's planted files are known: the content search must report exactly them.
check() {
    local expected=$1 tree=$2
    shift 2
    if ! diff <("$@" "$tree" 2>/dev/null | cut -b "$((${#tree} + 2))-" | sort) \
        <(sort "$expected") >/dev/null; then
        echo "run.sh: wrong result from: $*" >&2
        exit 1
    fi
}
check "$synthetic/expected-case-sensitive.txt" "$synthetic/tree" "$qs" --text "$word" --case-sensitive
check "$synthetic/expected-case-insensitive.txt" "$synthetic/tree" "$qs" --text "$word"

# One timed run: wall time and processor time (user + system) in ms, peak resident KiB and the
# lines written, into the run's files. Processor time tells what the work cost when other
# programs share the machine; the wall-clock ratios are the targets.
measure() {
    local id=$1 cmd=$2 t0 t1
    t0=$EPOCHREALTIME
    eval "/usr/bin/time -f '%M %U %S' -o '$tmp/rss' $cmd" 2>/dev/null | wc -l >"$tmp/count" || true
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$tmp/$id.ms"
    tail -n 1 "$tmp/rss" | awk '{ print $1 >>"'"$tmp/$id.kb"'"; printf "%.0f\n", ($2 + $3) * 1000 }' \
        >>"$tmp/$id.cpu"
    cat "$tmp/count" >"$tmp/$id.lines"
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -n "$1" | tail -n 1; }

# bench TREE FRAGMENT: every tool, alternating, RUNS times after one warm-up round.
bench() {
    local tree=$1 fragment=$2
    local -a ids=(qs_cs grep_cs rg1_cs rg2_cs qs_ci grep_ci rg1_ci rg2_ci qs_name find_name)
    local -A cmd=(
        [qs_cs]="'$qs' --text $word --case-sensitive '$tree'"
        [grep_cs]="grep -rlF $word '$tree'"
        [rg1_cs]="rg -l -uuu -F -j1 $word '$tree'"
        [rg2_cs]="rg -l -uuu -F -j2 $word '$tree'"
        [qs_ci]="'$qs' --text $word '$tree'"
        [grep_ci]="grep -rliF $word '$tree'"
        [rg1_ci]="rg -l -uuu -F -i -j1 $word '$tree'"
        [rg2_ci]="rg -l -uuu -F -i -j2 $word '$tree'"
        [qs_name]="'$qs' --name $fragment --result-limit 100000000 '$tree'"
        [find_name]="find '$tree' -iname '*$fragment*' ! -type d"
    )
    rm -f "$tmp"/*.ms "$tmp"/*.kb "$tmp"/*.cpu
    for id in "${ids[@]}"; do measure "$id" "${cmd[$id]}"; done
    rm -f "$tmp"/*.ms "$tmp"/*.kb "$tmp"/*.cpu
    for ((r = 0; r < runs; r++)); do
        for id in "${ids[@]}"; do measure "$id" "${cmd[$id]}"; done
    done
    local maxfile
    maxfile=$(find "$tree" -type f -printf '%s\n' | sort -n | tail -n 1)
    printf '\n%s  (%s files, largest %s bytes; median of %d runs)\n' "$tree" \
        "$(find "$tree" -type f | wc -l)" "$maxfile" "$runs"
    printf '%-34s %9s %7s %7s %7s %9s %6s\n' command "median s" ratio "cpu s" ratio "peak MiB" \
        lines
    row() {
        local id=$1 ref=$2 label=$3 m c
        m=$(median "$tmp/$id.ms")
        c=$(median "$tmp/$id.cpu")
        awk -v label="$label" -v m="$m" -v mr="$(median "$tmp/$ref.ms")" -v c="$c" \
            -v cr="$(median "$tmp/$ref.cpu")" -v k="$(largest "$tmp/$id.kb")" \
            -v n="$(cat "$tmp/$id.lines")" 'BEGIN {
            printf "%-34s %9.3f %7.2f %7.3f %7.2f %9.1f %6s\n", label, m / 1000, m / mr,
                c / 1000, (cr > 0 ? c / cr : 0), k / 1024, n
        }'
    }
    row qs_cs grep_cs "quindle-search --text (case)"
    row grep_cs grep_cs "grep -rlF"
    row rg1_cs grep_cs "rg -l -uuu -F -j1"
    row rg2_cs grep_cs "rg -l -uuu -F -j2"
    row qs_ci grep_ci "quindle-search --text"
    row grep_ci grep_ci "grep -rliF"
    row rg1_ci grep_ci "rg -l -uuu -F -i -j1"
    row rg2_ci grep_ci "rg -l -uuu -F -i -j2"
    row qs_name find_name "quindle-search --name $fragment"
    row find_name find_name "find -iname '*$fragment*' ! -type d"
    local peak
    peak=$(largest "$tmp/qs_cs.kb")
    awk -v p="$peak" -v f="$maxfile" -v r="$(median "$tmp/qs_cs.ms")" \
        -v g="$(median "$tmp/grep_cs.ms")" -v ri="$(median "$tmp/qs_ci.ms")" \
        -v gi="$(median "$tmp/grep_ci.ms")" -v n="$(median "$tmp/qs_name.ms")" \
        -v fi="$(median "$tmp/find_name.ms")" 'BEGIN {
        printf "targets: content %.2f and %.2f x grep (<= 0.9), name %.2f x find (<= 1.0), ",
            r / g, ri / gi, n / fi
        printf "peak %.1f MiB <= largest file + 16 MiB = %.1f MiB\n", p / 1024, f / 1048576 + 16
    }'
}

echo "locale: ${LC_ALL:-${LANG:-C}}; $(nproc) cores"
bench "$synthetic/tree" _123
bench "$linux" usb
