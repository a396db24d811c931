# What the engine's benchmark scripts share: their common options, the page cache, the Release
# build of the tools they time, the two trees, and the median. Sourced by run.sh, patterns.sh and
# preview.sh after they set `here` to their folder and `script` to their name.
# shellcheck shell=bash disable=SC2034,SC2154 # here and script come from the script, which uses what is set here

repo=$(cd "$here/../.." && pwd)
build=$repo/build-bench
corpus=$repo/bench/corpus
cold=0
trees=()
runs=5

# parse_options MIN_RUNS ARG...: --cold, --tree NAME (repeated) and RUNS (at least MIN_RUNS).
# Any other option goes to the script's own_option OPTION [VALUE], which returns 0 when it took
# the option alone, 1 when it took the value too, and 2 when it does not know the option; a
# script without own_option knows none. Sets cold, trees (both when none is named) and runs.
parse_options() {
    local least=$1 status
    shift
    while [ $# -gt 0 ]; do
        case "$1" in
            --cold) cold=1 ;;
            --tree) trees+=("$2"); shift ;;
            -*)
                status=2
                if declare -F own_option >/dev/null; then
                    own_option "$@" && status=0 || status=$?
                fi
                case $status in
                    0) ;;
                    1) shift ;;
                    *) echo "$script: unknown option $1" >&2; exit 2 ;;
                esac
                ;;
            *) runs=$1 ;;
        esac
        shift
    done
    [ "$runs" -ge "$least" ] || { echo "$script: RUNS must be at least $least" >&2; exit 2; }
    [ ${#trees[@]} -gt 0 ] || trees=(synthetic linux)
}

# Empties the page cache, so that the next run reads from the disk.
drop_caches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

# With --cold, the page cache must be ours to drop (root, and a writable /proc/sys); else the
# cold runs are skipped and the script ends here.
check_cold() {
    if [ "$cold" = 1 ] && ! drop_caches 2>/dev/null; then
        echo "$script: cannot drop the page cache here (needs root): cold-cache runs skipped" >&2
        exit 0
    fi
}

# build_release TARGET...: the benchmark's packages, and the targets built as Release without the
# window or the tests; sets qs to the quindle-search built.
build_release() {
    "$repo/scripts/deps.sh" bench
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_GUI=OFF \
        -DQUINDLE_TESTS=OFF >/dev/null
    cmake --build "$build" --target "$@" -j2 >/dev/null
    qs=$build/quindle-search
}

# The synthetic tree of quindle-corpus-gen (written again when older than its generator) and
# Linux's sources, under bench/corpus; sets synthetic and linux to their folders.
prepare_trees() {
    mkdir -p "$corpus"
    synthetic=$corpus/synthetic
    local generator=$build/bench/engine/quindle-corpus-gen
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
}

# The median of the numbers in a file, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
