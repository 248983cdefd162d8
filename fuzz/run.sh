#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed time (default 60 s); fails on
# any finding. Usage: fuzz/run.sh [seconds] [target...] (targets: check, puzzle, journal,
# shard; default all four). New corpus entries go to build/fuzz/corpus/<target>, findings to
# build/fuzz/findings; the seed corpora in the repository are only read.
set -euo pipefail
seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run.sh [seconds] [check|puzzle|journal|shard...]   (whole seconds, default 60)" >&2
    exit 2
fi
shift || true
targets=("$@")
((${#targets[@]})) || targets=(check puzzle journal shard)
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

findings=build/fuzz/findings
mkdir -p "$findings"
for target in "${targets[@]}"; do
    case $target in
    check) max_len=4096 ;;
    puzzle) max_len=8192 ;;
    journal | shard) max_len=8192 ;;
    *)
        echo "fuzz/run.sh: unknown target '$target' (check, puzzle, journal or shard)" >&2
        exit 2
        ;;
    esac
    corpus=build/fuzz/corpus/$target
    mkdir -p "$corpus"
    dict=()
    [[ -f fuzz/$target.dict ]] && dict=(-dict="fuzz/$target.dict")
    echo "== fuzz $target for ${seconds} s"
    "build/fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=$max_len \
        -print_final_stats=1 "${dict[@]}" -artifact_prefix="$findings/" "$corpus" \
        "fuzz/corpus/$target"
done
