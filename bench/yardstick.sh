#!/usr/bin/env bash
# cubepack against the yardstick, a plain dancing-links counter (bench/yardstick.cpp): for
# each example in puzzles/, `cubepack count -j 1 --all` and the yardstick run alternately,
# each its own seconds (cubepack's from --json: table build and search), the medians of some
# runs, the ratio yardstick / cubepack, and the largest peak resident memory of each run
# (/usr/bin/time). Every run's total must agree; the script fails if one does not.
# Usage: bench/yardstick.sh [runs] [build-dir]   (a build with CUBEPACK_BUILD_BENCH=ON)
# With PIN_CPU=N in the environment both programs run on that one CPU (taskset).
set -euo pipefail
runs=${1:-3}
cd "$(dirname "$0")/.."
build=${2:-build/bench}
if [[ ! -x $build/src/cubepack || ! -x $build/bench/yardstick ]]; then
    cmake --preset bench >/dev/null
    cmake --build --preset bench --target cubepack yardstick >/dev/null
fi
cubepack=$build/src/cubepack
yardstick=$build/bench/yardstick
pin=()
[[ -n ${PIN_CPU:-} ]] && pin=(taskset -c "$PIN_CPU")

# The yardstick takes more than a couple of minutes on these (the built-in puzzle's 1639852
# packings: well over ten minutes), so they are left out.
skipped=(puzzles/builtin-3x4x5.txt)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n 1; }
memory=$(mktemp)
trap 'rm -f "$memory"' EXIT

# One timed run: prints "total seconds peak-KiB".
run_cubepack() {
    local out
    out=$("${pin[@]}" /usr/bin/time -f %M -o "$memory" "$cubepack" count -j 1 --all --json --puzzle "$1")
    awk -F'[:,]' '/"total"/ { gsub(/ /, "", $2); t = $2 } /"seconds"/ && !s { gsub(/ /, "", $2); s = $2 }
                  END { printf "%s %s ", t, s }' <<<"$out"
    cat "$memory"
}
run_yardstick() {
    local out
    out=$("${pin[@]}" /usr/bin/time -f %M -o "$memory" "$yardstick" "$1")
    awk '/^packings/ { t = $2 } /^seconds/ { s = $2 } END { printf "%s %s ", t, s }' <<<"$out"
    cat "$memory"
}

failed=0
echo "| puzzle | packings | cubepack (s) | yardstick (s) | yardstick / cubepack | cubepack peak (MiB) | yardstick peak (MiB) |"
echo "|---|---|---|---|---|---|---|"
for file in puzzles/*.txt; do
    [[ " ${skipped[*]} " == *" $file "* ]] && continue
    declare -a c_s=() y_s=() c_m=() y_m=()
    totals=()
    for ((i = 1; i <= runs; i++)); do
        read -r total seconds kib < <(run_cubepack "$file")
        totals+=("$total") c_s+=("$seconds") c_m+=("$kib")
        read -r total seconds kib < <(run_yardstick "$file")
        totals+=("$total") y_s+=("$seconds") y_m+=("$kib")
    done
    if [[ $(printf '%s\n' "${totals[@]}" | sort -u | wc -l) != 1 ]]; then
        echo "yardstick.sh: $file: the totals differ: ${totals[*]}" >&2
        failed=1
    fi
    c=$(printf '%s\n' "${c_s[@]}" | median)
    y=$(printf '%s\n' "${y_s[@]}" | median)
    printf '| %s | %s | %.4f | %.4f | %.2f | %.1f | %.1f |\n' "$(basename "$file" .txt)" "${totals[0]}" \
        "$c" "$y" "$(awk -v c="$c" -v y="$y" 'BEGIN { print y / c }')" \
        "$(printf '%s\n' "${c_m[@]}" | largest | awk '{ print $1 / 1024 }')" \
        "$(printf '%s\n' "${y_m[@]}" | largest | awk '{ print $1 / 1024 }')"
done
echo
echo "Left out (the yardstick takes more than a couple of minutes): ${skipped[*]}"
exit "$failed"
