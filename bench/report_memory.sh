#!/usr/bin/env bash
# The report figure's peak memory (resident set, from /usr/bin/time) for each
# kind of file, switch combination and format, one run each, in MiB.
#
#   bench/report_memory.sh
#   POINTS=2000000 KINDS=mixed MODES="-m -u+-m" FORMATS=png bench/report_memory.sh
#
# POINTS   picks in each file (default 20000000)
# KINDS    make_horizons kinds (default "plain mixed")
# MODES    switch combinations, "+" for a space (default "-t -u -m -t+-u -t+-m -u+-m")
# FORMATS  default "pdf png" (the PNG at 300 dpi)
# THREADS  HZPLOT_THREADS (default: one per processor)
# HZPLOT   another build of hzplot to measure (default: build-bench's, built)
#
# Measured at 20 000 000 points (11 cores, shared), peak MiB, PDF / PNG:
#   plain  -t 43 / 39, -u 41 / 39, -m 93 / 99, -t -u 50 / 59, -t -m 101 / 113,
#          -u -m 107 / 117
#   mixed  -t 92 / 77, -u 89 / 74, -m 91 / 97, -t -u 109 / 107, -t -m 103 / 113,
#          -u -m 114 / 119
# where the migrated spray held whole took 892 to 1625 MiB, the mixed kind's
# -t -u 522 / 381 with vertices of two doubles, and its PDFs 162 to 225 with
# the page's deflated lines held whole before the file was written.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
points=${POINTS:-20000000}
kinds=${KINDS:-plain mixed}
modes=${MODES:--t -u -m -t+-u -t+-m -u+-m}
formats=${FORMATS:-pdf png}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C HZPLOT_FIGURE=report
[ -z "${THREADS:-}" ] || export HZPLOT_THREADS=$THREADS

"$root/scripts/deps.sh" time >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target make_horizons >/dev/null
if [ -z "${HZPLOT:-}" ]; then
  cmake --build "$build" -j 6 --target hzplot >/dev/null
  HZPLOT=$build/hzplot
fi
data=$build/bench-data
work=$build/bench-memory
mkdir -p "$data" "$work"

printf '%-6s %-9s %-4s %8s %8s\n' kind mode fmt "peak MiB" "s"
for kind in $kinds; do
  input=$data/horizons_${points}_seed1.hor
  [ "$kind" = plain ] || input=$data/horizons_${kind}_${points}_seed1.hor
  if [ ! -s "$input" ]; then
    "$build/bench/make_horizons" --points "$points" --seed 1 --kind "$kind" "$input.part"
    mv "$input.part" "$input"
  fi
  for mode in $modes; do
    read -r -a switches <<<"${mode//+/ }"
    for format in $formats; do
      start=$EPOCHREALTIME
      peak=failed
      if /usr/bin/time -f %M -o "$work/peak" "$HZPLOT" --no-wait \
        --device="$format:$work/hz.$format" "$input" "${switches[@]}" </dev/null >/dev/null 2>&1; then
        peak=$(tail -n 1 "$work/peak" | awk '{printf "%.1f", $1 / 1024}')
      fi
      seconds=$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.2f\n", e - s}')
      printf '%-6s %-9s %-4s %8s %8s\n' "$kind" "${mode//+/ }" "$format" "$peak" "$seconds"
    done
  done
done
