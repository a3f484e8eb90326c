#!/usr/bin/env bash
# The report figure of a zigzag horizon: picks at x 0 and 10 in turn, times
# random, so that every line crosses the panel and all of them cross one
# another. Times the PNG at 300 dpi and the PDF of files of 3 000 to
# 1 000 000 picks, medians of RUNS runs, and the same with BASELINE (another
# build of hzplot, such as one of main) where it is given, each run stopped
# after LIMIT seconds.
#
#   bench/report_zigzag.sh
#   BASELINE=/path/to/old/hzplot SIZES="3000 30000" bench/report_zigzag.sh
#
# Measured (15 cores, shared, one run each): the PNG with cairo's rasterizer
# (main before report/canvas/line_mask.h) 0.95 s over 3 000 picks, 30 s over
# 30 000 and beyond 100 s over 1 000 000; with our own 0.33 s, 0.42 s and
# 1.1 s. The PDFs take 0.04 s, 0.17 s and 2.7 s either way.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${RUNS:-3}
sizes=${SIZES:-3000 30000 1000000}
limit=${LIMIT:-120}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C HZPLOT_FIGURE=report

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
cmake --build "$build" -j 8 --target hzplot >/dev/null
work=$build/bench-zigzag
mkdir -p "$work"

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# seconds PROGRAM FILE DEVICE: one run's wall time, or "over" past the limit.
seconds() {
  local start=$EPOCHREALTIME
  if ! timeout "$limit" "$1" --no-wait --device="$3" "$2" -t </dev/null >/dev/null 2>&1; then
    echo over
    return
  fi
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.3f\n", e - s}'
}

declare -A result
declare -A programs=([hzplot]=$build/hzplot)
[ -z "${BASELINE:-}" ] || programs[baseline]=$BASELINE
printf '%-9s %9s %10s %10s\n' program picks "png s" "pdf s"
for points in $sizes; do
  input=$work/zigzag_$points.hor
  [ -s "$input" ] || awk -v n="$points" 'BEGIN {
    srand(1); print "2 0.5"; print "6 10 0 4"; print "1 0 0"
    for (i = 0; i < n; i++) printf "0 %d %.4f\n", i % 2 * 10, 4 * rand()
    print "-1 0 0" }' >"$input"
  for program in "${!programs[@]}"; do
    for device in png pdf; do
      rm -f "$work/$device.times"
      for ((run = 1; run <= runs; ++run)); do
        seconds "${programs[$program]}" "$input" "$device:$work/zigzag.$device" >>"$work/$device.times"
      done
      if grep -q over "$work/$device.times"; then
        result[$device]="over $limit"
      else
        result[$device]=$(median <"$work/$device.times")
      fi
    done
    printf '%-9s %9d %10s %10s\n' "$program" "$points" "${result[png]}" "${result[pdf]}"
  done
done
