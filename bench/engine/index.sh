#!/usr/bin/env bash
# The content index (quindle-search --index) against today's search and ripgrep, on the trees of
# run.sh: a repeat search for a rare word with the index in place, for a text of three
# characters few files hold, and for a text most files hold, the first search that builds the
# index and the two after it (which show how much of it the first search left to build:
# nothing, unless files changed meanwhile), the index's size against the bytes it covers, and
# peak memory. Beside them the floor no exact index can go below, quindle-stat-floor: every
# folder listed and every file's status taken, nothing read. Runs alternate between the
# commands; medians are printed, with their ratios to the search without the index and to the
# floor, and the targets.
#
# Usage: bench/engine/index.sh [--cold] [--tree synthetic|linux]... [RUNS]
#   --cold   drop the page cache before every run (needs root); the index stays on disk
#   RUNS     runs of each command, at least 3 (default 5)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=index.sh
# shellcheck source=bench/engine/common.sh
. "$here/common.sh"
parse_options 3 "$@"
check_cold
build_release quindle-search quindle-corpus-gen quindle-stat-floor
floor=$build/bench/engine/quindle-stat-floor
prepare_trees
word=Zyqvarnite

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME=$tmp/cache
# A tree generated moments ago would not be recorded before the kernel's writeback time has
# passed (70 s by default, minutes on some machines): the bound is named, so that the runs
# measure the index rather than that wait.
export QUINDLE_TEST_WRITEBACK_NS=0

measure() {
    local id=$1 cmd=$2 t0 t1
    [ "$cold" = 0 ] || drop_caches
    t0=$EPOCHREALTIME
    eval "/usr/bin/time -f '%M' -o '$tmp/rss' $cmd" 2>/dev/null | wc -l >"$tmp/$id.lines" || true
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$tmp/$id.ms"
    tail -n 1 "$tmp/rss" >>"$tmp/$id.kb"
}
largest() { sort -n "$1" | tail -n 1; }

# bench TREE COMMON SHORT: COMMON is a text most of the tree's files hold, SHORT one of three
# characters that few hold.
bench() {
    local tree=$1 common=$2 short=$3
    local rg=rg2
    [ "$cold" = 0 ] || rg=rg8
    local -A cmd=(
        [floor]="'$floor' '$tree'"
        [live]="'$qs' --text $word '$tree'"
        [indexed]="'$qs' --index --text $word '$tree'"
        [first]="'$qs' --index --text $word '$tree'"
        [second]="'$qs' --index --text $word '$tree'"
        [third]="'$qs' --index --text $word '$tree'"
        [short_live]="'$qs' --text $short --result-limit 100000000 '$tree'"
        [short_indexed]="'$qs' --index --text $short --result-limit 100000000 '$tree'"
        [common_live]="'$qs' --text $common --result-limit 100000000 '$tree'"
        [common_indexed]="'$qs' --index --text $common --result-limit 100000000 '$tree'"
        [first_common]="'$qs' --index --text $common --result-limit 100000000 '$tree'"
        [second_common]="'$qs' --index --text $common --result-limit 100000000 '$tree'"
        [third_common]="'$qs' --index --text $common --result-limit 100000000 '$tree'"
        [rg2]="rg -l -uuu -F -i -j2 $word '$tree'"
        [rg8]="rg -l -uuu -F -i -j8 $word '$tree'"
    )
    local -a ids=(floor live indexed first second third short_live short_indexed common_live
        common_indexed first_common second_common third_common $rg)
    rm -f "$tmp"/*.ms "$tmp"/*.kb
    rm -rf "$XDG_CACHE_HOME"
    # The index in place before the repeat searches are timed (and the page cache warm).
    fill() {
        rm -rf "$XDG_CACHE_HOME"
        for _ in 1 2; do "$qs" --index --text $word "$tree" >/dev/null || true; done
    }
    fill
    for ((r = 0; r < runs; r++)); do
        for id in "${ids[@]}"; do
            # A first search starts with no index; removing it stays outside the timed command,
            # which would otherwise time rm and report rm's peak memory.
            [[ $id != first* ]] || rm -rf "$XDG_CACHE_HOME"
            measure "$id" "${cmd[$id]}"
            # The second and third searches take the index the first left; the third leaves one
            # built by another text, filled again for the repeat searches.
            [[ $id != third* ]] || fill
        done
    done
    local stats
    stats=$("$qs" --index --stats --text $word "$tree" 2>&1 >/dev/null || true)
    printf '\n%s, %s cache (median of %d runs)\n' "$tree" "$([ "$cold" = 1 ] && echo cold || echo warm)" "$runs"
    printf '%-44s %9s %8s %8s %9s %6s\n' command "median s" "x today" "x floor" "peak MiB" lines
    row() {
        local id=$1 ref=$2 label=$3
        awk -v label="$label" -v m="$(median "$tmp/$id.ms")" -v r="$(median "$tmp/$ref.ms")" \
            -v f="$(median "$tmp/floor.ms")" -v k="$(largest "$tmp/$id.kb")" \
            -v n="$(cat "$tmp/$id.lines")" 'BEGIN {
            printf "%-44s %9.3f %8.2f %8.2f %9.1f %6s\n", label, m / 1000, m / r, m / f,
                k / 1024, n }'
    }
    row floor live "quindle-stat-floor"
    row live live "quindle-search --text $word"
    row indexed live "  --index, repeat"
    row first live "  --index, first (no index yet)"
    row second live "  --index, second"
    row third live "  --index, third"
    row $rg live "rg -l -uuu -F -i -j${rg#rg} $word"
    row short_live short_live "quindle-search --text $short"
    row short_indexed short_live "  --index, repeat"
    row common_live common_live "quindle-search --text $common"
    row common_indexed common_live "  --index, repeat"
    row first_common common_live "  --index, first (no index yet)"
    row second_common common_live "  --index, second"
    row third_common common_live "  --index, third"
    echo "index: ${stats#*reader(s), }"
    # The short text's narrowing: files read through the index against those that hold it.
    local short_stats
    short_stats=$("$qs" --index --stats --text $short --result-limit 100000000 "$tree" 2>&1 \
        >/dev/null || true)
    echo "$short: ${short_stats#*reader(s), }"
    ratio() {
        awk -v a="$(median "$tmp/$1.ms")" -v b="$(median "$tmp/$2.ms")" \
            'BEGIN { printf "%.2f", a / b }'
    }
    if [ "$cold" = 0 ]; then
        printf 'targets: repeat %s x floor (<= 1.3), %s %s x today (<= 0.5), ' \
            "$(ratio indexed floor)" "$short" "$(ratio short_indexed short_live)"
        printf '%s %s x today (<= 1.0), first %s x today (<= 2.5)\n' \
            "$common" "$(ratio common_indexed common_live)" "$(ratio first live)"
    else
        printf 'targets: repeat %s x today (<= 0.3), %s %s x today (<= 1.0), ' \
            "$(ratio indexed live)" "$common" "$(ratio common_indexed common_live)"
        printf 'first %s x today (<= 1.2)\n' "$(ratio first live)"
    fi
    local index covered
    index=$(du -cb "$XDG_CACHE_HOME"/quindle/index/*.idx | tail -n 1 | cut -f 1)
    # What the index covers: the regular files within the default size limit (30 MiB).
    covered=$(find "$tree" -type f -size -31457281c -printf '%s\n' | awk '{ s += $1 } END { print s }')
    awk -v i="$index" -v c="$covered" 'BEGIN {
        printf "index %.1f MiB for %.1f MiB of files: %.1f %%\n", i / 1048576, c / 1048576, 100 * i / c }'
}

echo "$(nproc) cores; $([ "$cold" = 1 ] && echo "cold cache: dropped before every run" || echo "warm cache")"
for t in "${trees[@]}"; do
    case "$t" in
        synthetic) bench "$synthetic/tree" ing zyq ;;
        linux) bench "$linux" the wqx ;;
        *) echo "index.sh: unknown tree $t" >&2; exit 2 ;;
    esac
done
