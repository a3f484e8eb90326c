#!/usr/bin/env bash
# The report figure against its peers, matplotlib (bench/report_peer.py) and
# GMT (bench/report_peer_gmt.py): for each kind of file, switch combination
# and format, hzplot's whole process (reading, converting, the figure
# written) beside each peer's plot-and-save of the same data, in alternating
# runs; prints the median of the runs' ratios hzplot / peer (below 1: hzplot
# is faster) for each peer, hzplot's peak memory, and for the PDFs the median
# ratio of the times pdftoppm -r 100 takes to render hzplot's and the
# matplotlib peer's.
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
# PEERS    default "matplotlib gmt" (gmt where it is installed)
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
peers=${PEERS:-matplotlib gmt}
if [[ " $peers " == *" gmt "* ]] && ! command -v gmt >/dev/null; then
  echo "bench/report_ratios.sh: gmt is not installed (apt-get install gmt); its peer is left out" >&2
  peers=${peers//gmt/}
fi
declare -A peer_script=([matplotlib]=report_peer.py [gmt]=report_peer_gmt.py)

"$root/scripts/deps.sh" python3-numpy python3-matplotlib poppler-utils time >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target hzplot make_horizons >/dev/null
data=$build/bench-data
work=$build/bench-report
mkdir -p "$data" "$work"

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.6f\n", e - s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }

{
  printf '%-6s %-7s %-4s %9s' kind mode fmt "hzplot s"
  for peer in $peers; do printf ' %11s %11s' "$peer s" "/$peer"; done
  printf ' %8s %10s\n' "peak MB" render
}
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
      rm -f "$work"/*.times "$work"/*.peaks "$work"/*.ratios
      for ((run = 1; run <= runs; ++run)); do
        start=$EPOCHREALTIME
        /usr/bin/time -f %M -o "$work/peak" "$build/hzplot" --no-wait --device="$format:$work/hz.$format" \
          "$input" "${switches[@]}" </dev/null >/dev/null 2>&1
        hz=$(since "$start")
        tail -n 1 "$work/peak" >>"$work/hz.peaks"
        for peer in $peers; do
          took=$(/usr/bin/python3 "$root/bench/${peer_script[$peer]}" "$input" \
            "$work/$peer.$format" "${switches[@]}" | awk '{print $6}')
          ratio "$hz" "$took" >>"$work/$peer.ratios"
          echo "$took" >>"$work/$peer.times"
        done
        echo "$hz" >>"$work/hz.times"
        if [ "$format" = pdf ] && [[ " $peers " == *" matplotlib "* ]]; then
          start=$EPOCHREALTIME
          pdftoppm -r 100 -png "$work/hz.pdf" "$work/hz-render"
          hz_render=$(since "$start")
          start=$EPOCHREALTIME
          pdftoppm -r 100 -png "$work/matplotlib.pdf" "$work/peer-render"
          ratio "$hz_render" "$(since "$start")" >>"$work/render.times"
        fi
      done
      render=-
      [ ! -s "$work/render.times" ] || render=$(median <"$work/render.times")
      {
        printf '%-6s %-7s %-4s %9.3f' "$kind" "${mode//+/ }" "$format" "$(median <"$work/hz.times")"
        for peer in $peers; do
          printf ' %11.3f %11.2f' "$(median <"$work/$peer.times")" "$(median <"$work/$peer.ratios")"
        done
        printf ' %8.1f %10s\n' "$(sort -g "$work/hz.peaks" | tail -n 1 | awk '{print $1 / 1024}')" \
          "$render"
      }
    done
  done
done
