#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a fixed time (default 60 s); fails on any
# finding. New corpus entries go to build/fuzz/corpus/check, findings to build/fuzz/findings;
# the seed corpus in the repository is only read.
set -euo pipefail
seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run.sh [seconds]   (a whole number of seconds, default 60)" >&2
    exit 2
fi
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

corpus=build/fuzz/corpus/check
findings=build/fuzz/findings
mkdir -p "$corpus" "$findings"
build/fuzz/fuzz/check_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" fuzz/corpus/check
