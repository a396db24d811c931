#!/usr/bin/env bash
# Times quindle-search's pattern searches (a whole word, a regular expression with a required
# literal and one without) against ripgrep, and a plain text search of this build against an
# earlier one, on Linux's sources and the synthetic tree. Every round runs each command once, in
# turn, so that a busy machine slows all of them alike. Prints median times and ratios.
#
# Usage: bench/engine/patterns.sh [--cold] [--before QUINDLE_SEARCH] [--libraries]
#                                 [--tree synthetic|linux]... [RUNS]
#   --cold          drop the page cache before every run (needs root)
#   --before BIN    an earlier quindle-search to compare the plain text search with
#   --libraries     then PCRE2 (16-bit, JIT) against RE2 and Hyperscan on the same patterns,
#                   line by line over each tree's first 64 MiB of text, warm (quindle-regex-compare)
#   --tree NAME     only this tree (may be repeated; both by default)
#   RUNS            rounds, at least 3 (default 5)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=patterns.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$here/common.sh"
before=""
libraries=0
own_option() {
    case "$1" in
        --before) before=$2; return 1 ;;
        --libraries) libraries=1; return 0 ;;
        *) return 2 ;;
    esac
}
parse_options 3 "$@"
check_cold

build_release quindle-search quindle-corpus-gen
prepare_trees

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

measure() {
    local id=$1 cmd=$2 t0 t1
    [ "$cold" = 0 ] || drop_caches
    t0=$EPOCHREALTIME
    eval "$cmd" 2>/dev/null | wc -l >"$tmp/$id.lines" || true
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$tmp/$id.ms"
}

# The three patterns, as each tool spells them; the same files must come out of both.
word=init
literal='fn_[a-z]+_init'
noliteral='[0-9]{4}-[0-9]{2}-[0-9]{2}'
limit="--result-limit 100000000 --size-limit 50M"

for name in "${trees[@]}"; do
    case "$name" in
        synthetic) tree=$synthetic/tree ;;
        linux) tree=$linux ;;
        *) echo "patterns.sh: unknown tree $name" >&2; exit 2 ;;
    esac
    declare -A cmd=(
        [qs_word]="'$qs' $limit -s -w -t $word '$tree'"
        [rg2_word]="rg -l -uuu -j2 -w -F $word '$tree'"
        [rg8_word]="rg -l -uuu -j8 -w -F $word '$tree'"
        [qs_lit]="'$qs' $limit -s -E -t '$literal' '$tree'"
        [rg2_lit]="rg -l -uuu -j2 '$literal' '$tree'"
        [rg8_lit]="rg -l -uuu -j8 '$literal' '$tree'"
        [qs_nolit]="'$qs' $limit -s -E -t '$noliteral' '$tree'"
        [rg2_nolit]="rg -l -uuu -j2 '$noliteral' '$tree'"
        [rg8_nolit]="rg -l -uuu -j8 '$noliteral' '$tree'"
        [qs_plain]="'$qs' $limit -s -t $word '$tree'"
    )
    ids=(qs_word rg2_word rg8_word qs_lit rg2_lit rg8_lit qs_nolit rg2_nolit rg8_nolit qs_plain)
    if [ -n "$before" ]; then
        cmd[before_plain]="'$before' $limit -s -t $word '$tree'"
        ids+=(before_plain)
    fi
    rm -f "$tmp"/*.ms
    if [ "$cold" = 0 ]; then
        for id in "${ids[@]}"; do measure "$id" "${cmd[$id]}"; done
        rm -f "$tmp"/*.ms
    fi
    for ((r = 0; r < runs; r++)); do
        for id in "${ids[@]}"; do measure "$id" "${cmd[$id]}"; done
    done
    ref=rg2
    [ "$cold" = 0 ] || ref=rg8
    printf '\n%s (%s, median of %d rounds; ratio to %s)\n' "$tree" \
        "$([ "$cold" = 1 ] && echo cold || echo warm)" "$runs" "rg -j${ref#rg}"
    printf '%-44s %9s %7s %7s\n' command "median s" ratio files
    for id in "${ids[@]}"; do
        kind=${id#*_}
        refid=${ref}_$kind
        [ "$kind" = plain ] && refid=${ref}_word
        label=${cmd[$id]//"$limit "/}
        label=${label//"$qs"/quindle-search}
        [ -z "$before" ] || label=${label//"$before"/quindle-search \(before\)}
        label=${label% *}
        awk -v c="$label" -v m="$(median "$tmp/$id.ms")" \
            -v r="$(median "$tmp/$refid.ms")" -v n="$(cat "$tmp/$id.lines")" 'BEGIN {
            gsub(/\047/, "", c)
            printf "%-44s %9.3f %7.2f %7s\n", substr(c, 1, 44), m / 1000, m / r, n
        }'
    done
    unset cmd
done

if [ "$libraries" = 1 ]; then
    cmake --build "$build" --target quindle-regex-compare -j2 >/dev/null
    for name in "${trees[@]}"; do
        case "$name" in
            synthetic) tree=$synthetic/tree ;;
            linux) tree=$linux ;;
        esac
        printf '\nload before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
        "$build/bench/engine/quindle-regex-compare" "$tree" 64 "$runs"
    done
fi
