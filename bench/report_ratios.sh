#!/usr/bin/env bash
# The report figure against its matplotlib peer (bench/report_peer.py): for
# each kind of file, switch combination and format, hzplot's whole process
# (reading, converting, the figure written) beside the peer's plot-and-save
# of the same data, in alternating pairs of runs; prints the median of the
# pairs' ratios hzplot / peer (below 1: hzplot is faster), hzplot's peak
# memory, and for the PDFs the median ratio of the times pdftoppm -r 100
# takes to render them.
#
#   bench/report_ratios.sh
#   POINTS=200000 RUNS=1 MODES="-m" FORMATS=png bench/report_ratios.sh
#
# POINTS   picks in each file (default 2000000)
# RUNS     pairs of runs (default 3)
# KINDS    make_horizons kinds (default "plain mixed")
# MODES    switch combinations, "+" for a space (default "-t -u -m -t+-u -t+-m -u+-m")
# FORMATS  default "pdf png" (the PNG at 300 dpi)
# THREADS  HZPLOT_THREADS (default: one per processor)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${RUNS:-3}
points=${POINTS:-2000000}
kinds=${KINDS:-plain mixed}
modes=${MODES:--t -u -m -t+-u -t+-m -u+-m}
formats=${FORMATS:-pdf png}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C HZPLOT_FIGURE=report
[ -z "${THREADS:-}" ] || export HZPLOT_THREADS=$THREADS

"$root/scripts/deps.sh" python3-numpy python3-matplotlib poppler-utils time >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target hzplot make_horizons >/dev/null
data=$build/bench-data
work=$build/bench-report
mkdir -p "$data" "$work"

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.6f\n", e - s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }

printf '%-6s %-7s %-4s %9s %9s %8s %8s %10s\n' kind mode fmt "hzplot s" "peer s" ratio "peak MB" "render"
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
      rm -f "$work"/*.times "$work"/*.peaks
      for ((run = 1; run <= runs; ++run)); do
        start=$EPOCHREALTIME
        /usr/bin/time -f %M -o "$work/peak" "$build/hzplot" --no-wait --device="$format:$work/hz.$format" \
          "$input" "${switches[@]}" </dev/null >/dev/null 2>&1
        hz=$(since "$start")
        tail -n 1 "$work/peak" >>"$work/hz.peaks"
        peer=$(/usr/bin/python3 "$root/bench/report_peer.py" "$input" "$work/peer.$format" \
          "${switches[@]}" | awk '{print $6}')
        ratio "$hz" "$peer" >>"$work/ratio.times"
        echo "$hz" >>"$work/hz.times"
        echo "$peer" >>"$work/peer.times"
        if [ "$format" = pdf ]; then
          start=$EPOCHREALTIME
          pdftoppm -r 100 -png "$work/hz.pdf" "$work/hz-render"
          hz_render=$(since "$start")
          start=$EPOCHREALTIME
          pdftoppm -r 100 -png "$work/peer.pdf" "$work/peer-render"
          ratio "$hz_render" "$(since "$start")" >>"$work/render.times"
        fi
      done
      render=-
      [ "$format" != pdf ] || render=$(median <"$work/render.times")
      printf '%-6s %-7s %-4s %9.3f %9.3f %8.2f %8.1f %10s\n' "$kind" "${mode//+/ }" "$format" \
        "$(median <"$work/hz.times")" "$(median <"$work/peer.times")" "$(median <"$work/ratio.times")" \
        "$(sort -g "$work/hz.peaks" | tail -n 1 | awk '{print $1 / 1024}')" "$render"
    done
  done
done
