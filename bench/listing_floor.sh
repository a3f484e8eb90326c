#!/usr/bin/env bash
# A listing without a plot against the floor of copying it: hzplot
# --device=null FILE -u -o (the name typed at the prompt) beside cp of the
# listing it wrote, beside cat of its input to /dev/null (the floor of
# reading it), and beside the same run on the memory device, which draws the
# plot; runs taken in turn, and the medians of the runs' ratios printed, on
# plain and mixed files of make_horizons.
#
#   bench/listing_floor.sh
#   POINTS=200000 RUNS=5 THREADS=2 bench/listing_floor.sh
#
# POINTS   points in each file (default 2000000)
# RUNS     pairs of runs (default 15)
# MODE     the switch listed (default -u)
# THREADS  HZPLOT_THREADS (default: the program's default, one per processor)
# KINDS    make_horizons kinds (default "plain mixed")
# HZPLOT   the program (default build-bench/hzplot, built here)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${RUNS:-15}
points=${POINTS:-2000000}
mode=${MODE:--u}
kinds=${KINDS:-plain mixed}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C
[ -z "${THREADS:-}" ] || export HZPLOT_THREADS=$THREADS

if [ -z "${HZPLOT:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
  cmake --build "$build" -j 8 --target hzplot make_horizons >/dev/null
fi
hzplot=${HZPLOT:-$build/hzplot}
data=$build/bench-data
work=$build/bench-floor
mkdir -p "$data" "$work"

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# seconds COMMAND...: the wall time of one run.
seconds() {
  local start=$EPOCHREALTIME
  "$@"
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.6f\n", e - s}'
}
read_input() { cat "$input" >/dev/null; }
# Each device's runs write a listing of their own, so that no run waits for
# the disk to take the listing another run has just written over.
listing_run() {
  printf '%s\n' "$work/listing-$1.lst" | "$hzplot" --no-wait --device="$1" "$input" "$mode" -o \
    >/dev/null 2>"$work/err"
}

printf '%-6s %9s %10s %10s %10s %12s %12s %12s\n' kind points "null s" "cp s" "cat s" "null/cp" \
  "null/cat" "null/memory"
for kind in $kinds; do
  input=$data/horizons_${points}_seed1.hor
  [ "$kind" = plain ] || input=$data/horizons_${kind}_${points}_seed1.hor
  if [ ! -s "$input" ]; then
    "$build/bench/make_horizons" --points "$points" --seed 1 --kind "$kind" "$input.part"
    mv "$input.part" "$input"
  fi
  cat "$input" >/dev/null
  rm -f "$work"/*.times
  for ((run = 1; run <= runs; ++run)); do
    null=$(seconds listing_run null)
    copy=$(seconds cp "$work/listing-null.lst" "$work/copy.lst")
    read=$(seconds read_input)
    memory=$(seconds listing_run memory)
    echo "$null" >>"$work/null.times"
    echo "$copy" >>"$work/cp.times"
    echo "$read" >>"$work/cat.times"
    awk -v a="$null" -v b="$copy" 'BEGIN {print a / b}' >>"$work/floor.times"
    awk -v a="$null" -v b="$read" 'BEGIN {print a / b}' >>"$work/read.times"
    awk -v a="$null" -v b="$memory" 'BEGIN {print a / b}' >>"$work/memory.times"
  done
  printf '%-6s %9d %10.4f %10.4f %10.4f %12.2f %12.2f %12.2f\n' "$kind" "$points" \
    "$(median <"$work/null.times")" "$(median <"$work/cp.times")" "$(median <"$work/cat.times")" \
    "$(median <"$work/floor.times")" "$(median <"$work/read.times")" "$(median <"$work/memory.times")"
done
