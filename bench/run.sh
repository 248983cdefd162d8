#!/usr/bin/env bash
# Whole-program benchmark: runs cubepack_st and cubepack_mt alternately and prints the median
# wall time and rate of each and the ratio mt/st. Usage: bench/run.sh [runs] [build-dir]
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

declare -A ms rate
for prog in st mt; do ms[$prog]=""; rate[$prog]=""; done
for ((i = 1; i <= runs; i++)); do
    for prog in st mt; do
        read -r m r < <("$build/src/cubepack_$prog" | parse)
        printf 'run %d cubepack_%s: %d ms, %s L/s\n' "$i" "$prog" "$m" "$r"
        ms[$prog]+="$m"$'\n'
        rate[$prog]+="$r"$'\n'
    done
done
st_ms=$(printf '%s' "${ms[st]}" | median)
mt_ms=$(printf '%s' "${ms[mt]}" | median)
printf 'cubepack_st: median %.3f s, %s L/s\n' "$(echo "$st_ms" | awk '{print $1/1000}')" "$(printf '%s' "${rate[st]}" | median)"
printf 'cubepack_mt: median %.3f s, %s L/s\n' "$(echo "$mt_ms" | awk '{print $1/1000}')" "$(printf '%s' "${rate[mt]}" | median)"
printf 'ratio mt/st: %.3f\n' "$(echo "$mt_ms $st_ms" | awk '{print $1/$2}')"
