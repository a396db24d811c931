#!/usr/bin/env bash
# Times quindle-search's content and name searches against GNU grep, ripgrep, find and fd, on
# the synthetic tree of quindle-corpus-gen and on Linux's sources, runs alternating between the
# tools, output into a pipe. Prints median times, ratios and peak memory, and how soon a search
# stopped midway sends its final notification.
#
# Usage: bench/engine/run.sh [--cold] [--cpus LIST] [--tree synthetic|linux]... [RUNS]
#   --cold        drop the page cache before every run of every tool (needs root)
#   --cpus LIST   run every tool under taskset -c LIST (for example 0: one core)
#   --tree NAME   only this tree (may be repeated; both by default)
#   RUNS          runs of each command, at least 5 (default 5)
# Takes both cores for several minutes (cold: about half an hour): run it now and then.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=run.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$here/common.sh"
cpus=""
own_option() {
    case "$1" in
        --cpus) cpus=$2; return 1 ;;
        *) return 2 ;;
    esac
}
parse_options 5 "$@"
check_cold
word=Zyqvarnite

build_release quindle-search quindle-corpus-gen
prepare_trees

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
check "$synthetic/expected-case-sensitive.txt" "$synthetic/tree" "$qs" --text "$word" \
    --case-sensitive --readers 1
# The readers a search uses by default, as the tool tells them (nothing found: exit status 1).
readers=$({ "$qs" --text "$word" --result-limit 0 --stats "$synthetic/tree" 2>&1 >/dev/null ||
    true; } | sed -n 's/.* \([0-9]*\) reader(s).*/\1/p')
taskset=""
[ -z "$cpus" ] || taskset="taskset -c $cpus "

# One timed run: wall time and processor time (user + system) in ms, peak resident KiB and the
# lines written, into the run's files. Processor time tells what the work cost when other
# programs share the machine; the wall-clock ratios are the targets.
measure() {
    local id=$1 cmd=$2 t0 t1
    [ "$cold" = 0 ] || drop_caches
    t0=$EPOCHREALTIME
    eval "/usr/bin/time -f '%M %U %S' -o '$tmp/rss' $taskset$cmd" 2>/dev/null | wc -l \
        >"$tmp/count" || true
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$tmp/$id.ms"
    tail -n 1 "$tmp/rss" | awk '{ print $1 >>"'"$tmp/$id.kb"'"; printf "%.0f\n", ($2 + $3) * 1000 }' \
        >>"$tmp/$id.cpu"
    cat "$tmp/count" >"$tmp/$id.lines"
}

largest() { sort -n "$1" | tail -n 1; }

# bench TREE FRAGMENT: every tool, alternating, RUNS times after one warm-up round (none when
# cold: every run starts from an empty cache anyway).
bench() {
    local tree=$1 fragment=$2
    local -a ids=(qs_cs qs1_cs grep_cs rg1_cs rg2_cs rg8_cs rgd_cs
                  qs_ci qs1_ci grep_ci rg1_ci rg2_ci rg8_ci rgd_ci qs_name find_name fd_name)
    # Cold, GNU grep takes longer than all the others together, and no target refers to it.
    if [ "$cold" = 1 ]; then
        local -a kept=()
        for id in "${ids[@]}"; do [[ $id == grep_* ]] || kept+=("$id"); done
        ids=("${kept[@]}")
    fi
    local -A cmd=(
        [qs_cs]="'$qs' --text $word --case-sensitive '$tree'"
        [qs1_cs]="'$qs' --text $word --case-sensitive --readers 1 '$tree'"
        [grep_cs]="grep -rlF $word '$tree'"
        [rg1_cs]="rg -l -uuu -F -j1 $word '$tree'"
        [rg2_cs]="rg -l -uuu -F -j2 $word '$tree'"
        [rg8_cs]="rg -l -uuu -F -j8 $word '$tree'"
        [rgd_cs]="rg -l -uuu -F $word '$tree'"
        [qs_ci]="'$qs' --text $word '$tree'"
        [qs1_ci]="'$qs' --text $word --readers 1 '$tree'"
        [grep_ci]="grep -rliF $word '$tree'"
        [rg1_ci]="rg -l -uuu -F -i -j1 $word '$tree'"
        [rg2_ci]="rg -l -uuu -F -i -j2 $word '$tree'"
        [rg8_ci]="rg -l -uuu -F -i -j8 $word '$tree'"
        [rgd_ci]="rg -l -uuu -F -i $word '$tree'"
        [qs_name]="'$qs' --name $fragment --result-limit 100000000 '$tree'"
        [find_name]="find '$tree' -iname '*$fragment*' ! -type d"
        [fd_name]="fdfind -uuu -i -t f -F $fragment '$tree'"
    )
    rm -f "$tmp"/*.ms "$tmp"/*.kb "$tmp"/*.cpu
    if [ "$cold" = 0 ]; then
        for id in "${ids[@]}"; do measure "$id" "${cmd[$id]}"; done
        rm -f "$tmp"/*.ms "$tmp"/*.kb "$tmp"/*.cpu
    fi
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
        [ -f "$tmp/$id.ms" ] || return 0
        m=$(median "$tmp/$id.ms")
        c=$(median "$tmp/$id.cpu")
        awk -v label="$label" -v m="$m" -v mr="$(median "$tmp/$ref.ms")" -v c="$c" \
            -v cr="$(median "$tmp/$ref.cpu")" -v k="$(largest "$tmp/$id.kb")" \
            -v n="$(cat "$tmp/$id.lines")" 'BEGIN {
            printf "%-34s %9.3f %7.2f %7.3f %7.2f %9.1f %6s\n", label, m / 1000, m / mr,
                c / 1000, (cr > 0 ? c / cr : 0), k / 1024, n
        }'
    }
    # The targets' reference: ripgrep on two threads warm, and at its fastest setting here, eight
    # threads, cold; fd for names.
    local ref=rg2 refname="rg -j2"
    [ "$cold" = 0 ] || { ref=rg8; refname="rg -j8"; }
    row qs_cs ${ref}_cs "quindle-search --text (case)"
    row qs1_cs ${ref}_cs "  the same, --readers 1"
    row grep_cs ${ref}_cs "grep -rlF"
    row rg1_cs ${ref}_cs "rg -l -uuu -F -j1"
    row rg2_cs ${ref}_cs "rg -l -uuu -F -j2"
    row rg8_cs ${ref}_cs "rg -l -uuu -F -j8"
    row rgd_cs ${ref}_cs "rg -l -uuu -F"
    row qs_ci ${ref}_ci "quindle-search --text"
    row qs1_ci ${ref}_ci "  the same, --readers 1"
    row grep_ci ${ref}_ci "grep -rliF"
    row rg1_ci ${ref}_ci "rg -l -uuu -F -i -j1"
    row rg2_ci ${ref}_ci "rg -l -uuu -F -i -j2"
    row rg8_ci ${ref}_ci "rg -l -uuu -F -i -j8"
    row rgd_ci ${ref}_ci "rg -l -uuu -F -i"
    row qs_name fd_name "quindle-search --name $fragment"
    row find_name fd_name "find -iname '*$fragment*' ! -type d"
    row fd_name fd_name "fdfind -uuu -i -t f -F $fragment"
    local peak
    peak=$(cat "$tmp"/qs_cs.kb "$tmp"/qs_ci.kb | sort -n | tail -n 1)
    # Each reader holds its read buffer (512 KiB with the UTF-16 units), or a whole file when
    # the text must be decoded first.
    awk -v p="$peak" -v f="$maxfile" -v n="$readers" -v refname="$refname" \
        -v r="$(median "$tmp/qs_cs.ms")" -v g="$(median "$tmp/${ref}_cs.ms")" \
        -v ri="$(median "$tmp/qs_ci.ms")" -v gi="$(median "$tmp/${ref}_ci.ms")" \
        -v q="$(median "$tmp/qs_name.ms")" -v fd="$(median "$tmp/fd_name.ms")" 'BEGIN {
        printf "targets: content %.2f and %.2f x %s (<= 0.9), name %.2f x fd (<= 1.0), ",
            r / g, ri / gi, refname, q / fd
        b = f > 524288 ? f : 524288
        printf "peak %.1f MiB <= %d readers x %.1f MiB + 16 MiB = %.1f MiB\n", p / 1024, n,
            b / 1048576, n * b / 1048576 + 16
    }'
}

# How soon a content search of Linux's tree, stopped after STOP_MS, sends its final
# notification (the tool measures from the stop to the notification's arrival).
stop_latency() {
    local tree=$1 at=$2 r
    rm -f "$tmp/stop.ms"
    for ((r = 0; r < runs; r++)); do
        [ "$cold" = 0 ] || drop_caches
        { eval "$taskset'$qs' --text $word --stop-after $at --stats '$tree'" 2>&1 >/dev/null ||
            true; } |
            sed -n 's/.*final notification \([0-9.]*\) ms after the stop.*/\1/p' >>"$tmp/stop.ms"
    done
    printf 'stop after %d ms: final notification after a median %.1f ms, at most %.1f ms ' \
        "$at" "$(median "$tmp/stop.ms")" "$(largest "$tmp/stop.ms")"
    printf '(target <= 100 ms; %d runs)\n' "$(wc -l <"$tmp/stop.ms")"
}

echo "locale: ${LC_ALL:-${LANG:-C}}; $(nproc) cores${cpus:+, taskset -c $cpus}; $([ "$cold" = 1 ] &&
    echo "cold cache: dropped before every run" || echo "warm cache"); quindle-search: $readers readers"
for t in "${trees[@]}"; do
    case "$t" in
        synthetic) bench "$synthetic/tree" _123 ;;
        linux)
            bench "$linux" usb
            stop_latency "$linux" 300
            ;;
        *) echo "run.sh: unknown tree $t" >&2; exit 2 ;;
    esac
done
