#!/usr/bin/env bash
# Measures the vector devices against the PNG device end to end on a large
# generated horizon file with -m: the time of a run with pdf:, svg: and eps:
# beside the same run with png:, on the default threads and on one
# (HZPLOT_THREADS=1), and the size of each file. Fails when a file is beyond
# its bound (PDF under 16 MB, SVG under 48 MB). Time ratios over 2 are named
# but do not fail the script: with the default threads the PNG run is some
# six times faster, while cairo writes the page on one thread.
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
settings="default one"  # threads
rm -f "$work"/*.times
for ((run = 1; run <= runs; ++run)); do
  for threads in $settings; do
    for format in $formats; do
      rm -f "$work/plot.$format"
      [ "$threads" = one ] && setting=(HZPLOT_THREADS=1) || setting=()
      start=$EPOCHREALTIME
      env "${setting[@]}" HZPLOT_DEVICE="$format:$work/plot.$format" "$build/hzplot" "$input" -m \
        </dev/null >/dev/null 2>"$work/$format.err" || { cat "$work/$format.err" >&2; exit 1; }
      end=$EPOCHREALTIME
      awk -v s="$start" -v e="$end" 'BEGIN {printf "%.6f\n", e - s}' >>"$work/$format.$threads.times"
    done
  done
done

declare -A size_bound=([png]=0 [pdf]=16000000 [svg]=48000000 [eps]=0)
failed=0
printf '%-6s %12s %10s %12s %10s %12s\n' device "file bytes" "median s" "s / png" "1 thread s" "s / png"
for format in $formats; do
  bytes=$(stat -c %s "$work/plot.$format")
  line=$(printf '%-6s %12d' "$format" "$bytes")
  for threads in $settings; do
    t=$(median <"$work/$format.$threads.times")
    png_time=$(median <"$work/png.$threads.times")
    ratio=$(awk -v a="$t" -v b="$png_time" 'BEGIN {printf "%.2f", a / b}')
    line+=$(printf ' %10.3f %12s' "$t" "$ratio")
    if [ "$format" != png ] && awk -v r="$ratio" 'BEGIN {exit !(r > 2)}'; then
      [ "$threads" = one ] && on="on one thread" || on="on the default threads"
      over+="$format: $ratio times the PNG run $on"$'\n'
    fi
  done
  echo "$line"
  bound=${size_bound[$format]}
  if [ "$bound" -gt 0 ] && [ "$bytes" -ge "$bound" ]; then
    echo "$format: $bytes bytes (bound $bound)" >&2
    failed=1
  fi
done
echo "($points points, -m, $runs runs of each, $(nproc) CPUs)"
[ -z "${over:-}" ] || printf 'over twice the PNG run:\n%s' "$over"
exit $failed
