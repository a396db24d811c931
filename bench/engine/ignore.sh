#!/usr/bin/env bash
# ignore.sh [--cold] [RUNS]: what honouring ignore files saves. Linux's tree, made a git work tree
# whose top .gitignore leaves out about half of its files, searched for a word it does not hold:
# quindle-search with --ignore-files, the same search without, and ripgrep, which honours ignore
# files by default. Prints the median time and processor time (user + system) of each, and the
# targets: with the ignore files at most 0.6 x the time without, and at most 1.0 x rg. On a busy
# machine the processor times are the steadier comparison.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=ignore.sh
# shellcheck source=bench/engine/common.sh
. "$here/common.sh"
parse_options 5 "$@"
check_cold
build_release quindle-search

# A tree of its own: the ignore file and the .git folder are not to change what run.sh measures.
tree=$corpus/ignore/linux-source-6.1
if [ ! -f "$corpus/ignore/complete" ]; then
    rm -rf "$corpus/ignore"
    mkdir -p "$corpus/ignore"
    tar -xJf /usr/src/linux-source-6.1.tar.xz -C "$corpus/ignore"
    touch "$corpus/ignore/complete"
fi
# About half of Linux's files and of its bytes: the drivers but the graphics drivers (whose
# headers are a third of the bytes), and the architectures.
[ -d "$tree/.git" ] || git init -q "$tree"
printf '/drivers/*\n!/drivers/gpu/\n/arch/\n' >"$tree/.gitignore"
all=$(find "$tree" -path "$tree/.git" -prune -o -type f -print | wc -l)
kept=$(git -C "$tree" ls-files --others --exclude-standard | wc -l)
bytes=$(du -sm --exclude=.git "$tree" | cut -f1)
left=$(du -smc "$tree/arch" "$tree"/drivers/* --exclude="$tree/drivers/gpu" | tail -n 1 | cut -f1)
echo "tree: $all files, $((all - kept)) of them ($((100 * (all - kept) / all)) %) left out by" \
    "the ignore files; $left of $bytes MB ($((100 * left / bytes)) %) in the folders left out"

word=Zyqvarnite
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ids=(without with rg)
declare -A cmds=(
    [without]="'$qs' --text $word '$tree'"
    [with]="'$qs' --text $word --ignore-files '$tree'"
    [rg]="rg -l -F $word '$tree'"
)

measure() {
    local id=$1 t0 t1
    [ "$cold" = 0 ] || drop_caches
    t0=$EPOCHREALTIME
    eval "/usr/bin/time -f '%U %S' -o '$tmp/cpu' ${cmds[$id]}" | wc -l >"$tmp/$id.lines" || true
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$tmp/$id.ms"
    tail -n 1 "$tmp/cpu" | awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' >>"$tmp/$id.cpu"
}

if [ "$cold" = 0 ]; then
    for id in "${ids[@]}"; do measure "$id"; done
    rm -f "$tmp"/*.ms "$tmp"/*.cpu
fi
for _ in $(seq "$runs"); do
    for id in "${ids[@]}"; do measure "$id"; done
done
for id in "${ids[@]}"; do
    printf '%-8s %8.1f ms  cpu %6.0f ms  %s lines  %s\n' "$id" "$(median "$tmp/$id.ms")" \
        "$(median "$tmp/$id.cpu")" "$(cat "$tmp/$id.lines")" "${cmds[$id]}"
done
for kind in ms cpu; do
    awk -v k="$kind" -v w="$(median "$tmp/with.$kind")" -v wo="$(median "$tmp/without.$kind")" \
        -v r="$(median "$tmp/rg.$kind")" 'BEGIN {
        printf "%-3s with / without: %.2f (target at most 0.60); with / rg: %.2f (at most 1.00)\n",
            k, w / wo, w / r
    }'
done
