#!/usr/bin/env bash
# Whole-program benchmark: runs cubepack_st and cubepack_mt alternately and prints the median
# time and rate of each and the ratio mt/st. With hyperfine installed each run goes through
# it, which adds the wall time of the whole process and keeps hyperfine's JSON export of
# every run; without it the script times nothing itself and reads the programs' own lines.
# Usage: bench/run.sh [runs] [build-dir]
set -euo pipefail
runs=${1:-5}
cd "$(dirname "$0")/.."
build=${2:-build/release}
if [[ ! -x $build/src/cubepack_st || ! -x $build/src/cubepack_mt ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target cubepack_st cubepack_mt >/dev/null
fi

# Reads "<total> Solutions found. Elapsed time hh:mm:ss.mmm.  <rate> L/s" into "ms rate".
parse() { awk '/Solutions found/ { split($6, t, /[:.]/); print ((t[1]*60 + t[2])*60 + t[3])*1000 + t[4], $7 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The one run's time in hyperfine's export, in milliseconds.
json_ms() { awk -F: '/"median"/ { gsub(/[ ,]/, "", $2); printf "%d\n", $2 * 1000 + 0.5; exit }' "$1"; }

if command -v hyperfine >/dev/null; then
    results=$build/bench-results/$(date +%Y%m%d-%H%M%S)
    mkdir -p "$results"
    echo "hyperfine: JSON exports in $results"
fi

declare -A ms rate wall
for prog in st mt; do ms[$prog]=""; rate[$prog]=""; wall[$prog]=""; done
for ((i = 1; i <= runs; i++)); do
    for prog in st mt; do
        if [[ -n ${results:-} ]]; then
            out=$results/cubepack_${prog}_$i.out
            json=$results/cubepack_${prog}_$i.json
            hyperfine -N --runs 1 --style none --output "$out" --export-json "$json" \
                --command-name "cubepack_$prog" "$build/src/cubepack_$prog" >/dev/null
            read -r m r < <(parse <"$out")
            w=$(json_ms "$json")
            wall[$prog]+="$w"$'\n'
            printf 'run %d cubepack_%s: %d ms, %s L/s (process %d ms)\n' "$i" "$prog" "$m" "$r" "$w"
        else
            read -r m r < <("$build/src/cubepack_$prog" | parse)
            printf 'run %d cubepack_%s: %d ms, %s L/s\n' "$i" "$prog" "$m" "$r"
        fi
        ms[$prog]+="$m"$'\n'
        rate[$prog]+="$r"$'\n'
    done
done
st_ms=$(printf '%s' "${ms[st]}" | median)
mt_ms=$(printf '%s' "${ms[mt]}" | median)
for prog in st mt; do
    line=$(printf 'cubepack_%s: median %.3f s, %s L/s' "$prog" \
        "$(printf '%s' "${ms[$prog]}" | median | awk '{print $1/1000}')" \
        "$(printf '%s' "${rate[$prog]}" | median)")
    if [[ -n ${results:-} ]]; then
        line+=$(printf ' (process %.3f s)' "$(printf '%s' "${wall[$prog]}" | median | awk '{print $1/1000}')")
    fi
    echo "$line"
done
printf 'ratio mt/st: %.3f\n' "$(echo "$mt_ms $st_ms" | awk '{print $1/$2}')"
