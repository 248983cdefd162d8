#!/usr/bin/env bash
# Puzzle-file benchmark: for each example in puzzles/, the median time of `cubepack count` on
# one worker and on every CPU; then the built-in job (its file as filed) against the same
# file given as --puzzle (its normal form), run alternately, with the ratio of the medians.
# The times are the program's own (table build and search), read from --json.
# Usage: bench/puzzles.sh [runs] [build-dir]
set -euo pipefail
runs=${1:-3}
cd "$(dirname "$0")/.."
build=${2:-build/release}
if [[ ! -x $build/src/cubepack ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target cubepack >/dev/null
fi
cubepack=$build/src/cubepack

seconds() { "$cubepack" count --json "$@" | awk -F'[:,]' '/"seconds"/ { gsub(/ /, "", $2); print $2; exit }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median_of() { local i; for ((i = 1; i <= runs; i++)); do seconds "$@"; done | median; }

cpus=$(nproc)
echo "| file | packings | method | -j 1 (s) | -j $cpus (s) |"
echo "|---|---|---|---|---|"
for file in puzzles/*.txt; do
    [[ $file == puzzles/builtin-3x4x5.txt ]] && continue
    json=$("$cubepack" count --json -j "$cpus" --puzzle "$file")
    total=$(awk -F'[:,]' '/"total"/ { gsub(/ /, "", $2); print $2; exit }' <<<"$json")
    method=$(awk -F'"' '/"method"/ { print $4; exit }' <<<"$json")
    printf '| %s | %s | %s | %s | %s |\n' "$(basename "$file")" "$total" "$method" \
        "$(median_of -j 1 --puzzle "$file")" "$(median_of -j "$cpus" --puzzle "$file")"
done

# The built-in puzzle both ways, alternately, so that the machine's drift hits both alike.
for workers in 1 "$cpus"; do
    filed="" normal=""
    for ((i = 1; i <= runs; i++)); do
        filed+="$(seconds -j "$workers")"$'\n'
        normal+="$(seconds -j "$workers" --puzzle puzzles/builtin-3x4x5.txt)"$'\n'
    done
    t=$(median <<<"${filed%$'\n'}")
    f=$(median <<<"${normal%$'\n'}")
    printf 'built-in, -j %s: as filed %s s, as --puzzle %s s, --puzzle / filed %.3f\n' \
        "$workers" "$t" "$f" "$(awk -v f="$f" -v t="$t" 'BEGIN { print f / t }')"
done
