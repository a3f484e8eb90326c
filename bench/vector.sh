#!/usr/bin/env bash
# Measures the vector devices against the PNG device end to end on a large
# generated horizon file with -m: the time of a run with pdf:, svg: and eps:
# beside the same run with png:, and the size of each file. Fails when a file
# or a time is beyond its bound:
#
#   PDF under 16 MB, SVG under 48 MB, each vector run at most twice the PNG run
#
#   bench/vector.sh
#   POINTS=200000 RUNS=3 bench/vector.sh
#
# POINTS   points in the file (default 2000000)
# RUNS     timed runs per device, taken in turn (default 5); medians are compared
# SEED     generator seed (default 1); the file is generated once into
#          build-bench/bench-data/ (shared with bench/run.sh) and reused
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${RUNS:-5}
points=${POINTS:-2000000}
seed=${SEED:-1}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C

"$root/scripts/deps.sh" g++ make cmake pkg-config libpng-dev libcairo2-dev googletest \
  libgtest-dev libbenchmark-dev
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target hzplot make_horizons >/dev/null

data=$build/bench-data
work=$build/bench-vector
mkdir -p "$data" "$work"
input=$data/horizons_${points}_seed$seed.hor
if [ ! -s "$input" ]; then
  "$build/bench/make_horizons" --points "$points" --seed "$seed" "$input.part"
  mv "$input.part" "$input"
fi
cat "$input" >/dev/null  # into the page cache before the first timed run

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

formats="png pdf svg eps"
rm -f "$work"/*.times
for ((run = 1; run <= runs; ++run)); do
  for format in $formats; do
    rm -f "$work/plot.$format"
    start=$EPOCHREALTIME
    HZPLOT_DEVICE="$format:$work/plot.$format" "$build/hzplot" "$input" -m </dev/null \
      >/dev/null 2>"$work/$format.err" || { cat "$work/$format.err" >&2; exit 1; }
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.6f\n", e - s}' >>"$work/$format.times"
  done
done

declare -A size_bound=([pdf]=16000000 [svg]=48000000 [eps]=0)
png_time=$(median <"$work/png.times")
failed=0
printf '%-6s %10s %12s %10s   %s\n' device "median s" "file bytes" "s / png" "($points points, -m, $runs runs, $(nproc) CPUs)"
for format in $formats; do
  t=$(median <"$work/$format.times")
  bytes=$(stat -c %s "$work/plot.$format")
  ratio=$(awk -v a="$t" -v b="$png_time" 'BEGIN {printf "%.2f", a / b}')
  printf '%-6s %10.3f %12d %10s\n' "$format" "$t" "$bytes" "$ratio"
  [ "$format" = png ] && continue
  if awk -v r="$ratio" 'BEGIN {exit !(r > 2)}'; then
    echo "$format: the run takes $ratio times the PNG run (bound 2)" >&2
    failed=1
  fi
  bound=${size_bound[$format]}
  if [ "$bound" -gt 0 ] && [ "$bytes" -ge "$bound" ]; then
    echo "$format: $bytes bytes (bound $bound)" >&2
    failed=1
  fi
done
exit $failed
