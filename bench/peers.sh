#!/usr/bin/env bash
# hzplot against its peers, the whole table in one place: each row "what,
# hzplot s, peer s, ratio" (hzplot / peer, below 1: hzplot is faster), the
# report figure's rows with hzplot's peak memory and, for its PDFs, the ratio
# of the times pdftoppm -r 100 takes to render them. Runs, on files of
# make_horizons (the listing's peers on the plain kind, the rest on each kind):
#
#   bench/python_listing_peers.py  file to listing, listing(), read() against numpy
#   bench/python_peers.py          depth(), convert(..., "depth"), convert(...,
#                                  "migrated") against numpy's vectorised formulas
#   bench/report_ratios.sh         the report figure against matplotlib and GMT
#   bench/listing_floor.sh         -u -o on the null device against cp of its
#                                  listing and cat of its input, on the threads
#                                  and on one
#
#   bench/peers.sh
#   QUICK=1 bench/peers.sh               # 200 000 points, fewer runs and figures
#   taskset -c 0,1 bench/peers.sh       # pinned to two cores, on two threads
#
# QUICK    1: 200 000 points, one run of each figure of -t -u and -m, three of the rest
# POINTS   picks in each file (default 2000000; QUICK 200000)
# RUNS     runs of each pair (default 5; QUICK 3)
# THREADS  HZPLOT_THREADS (default: one per processor the process may use)
# PEERS    the report figure's peers (default "matplotlib gmt")
# KINDS    make_horizons kinds (default "plain mixed")
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
quick=${QUICK:-}
kinds=${KINDS:-plain mixed}
points=${POINTS:-$([ -n "$quick" ] && echo 200000 || echo 2000000)}
runs=${RUNS:-$([ -n "$quick" ] && echo 3 || echo 5)}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C
[ -z "${THREADS:-}" ] || export HZPLOT_THREADS=$THREADS

"$root/scripts/deps.sh" python3-dev python3-numpy python3-matplotlib python3-pybind11 \
  poppler-utils time >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON -DHZPLOT_PYTHON=ON \
  >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target hzplot make_horizons hzplot_python >/dev/null
data=$build/bench-data
mkdir -p "$data"
input=$data/horizons_${points}_seed1.hor
if [ ! -s "$input" ]; then
  "$build/bench/make_horizons" --points "$points" --seed 1 --kind plain "$input.part"
  mv "$input.part" "$input"
fi
out=$build/bench-peers
mkdir -p "$out"
export PYTHONPATH=$build/python

row() { printf '%-44s %10s %10s %8s %8s %8s\n' "$@"; }
echo "hzplot $(git -C "$root" describe --always --dirty 2>/dev/null || echo "(no git)"), $points points," \
  "threads ${THREADS:-one per processor usable ($(nproc))}, $runs runs a pair, medians"
row what "hzplot s" "peer s" ratio "peak MB" render

RUNS=$runs /usr/bin/python3 "$root/bench/python_listing_peers.py" "$build/hzplot" "$input" \
  >"$out/listing.txt"
while read -r what hz peer ratio; do
  row "${what//_/ } (numpy)" "$hz" "$peer" "$ratio" - -
done <"$out/listing.txt"

/usr/bin/python3 "$root/bench/python_peers.py" "$points" >"$out/calls.txt"
# "plain depth() hzplot 12.3 ms numpy 45.6 ms ratio 0.27"
awk -v kinds=" $kinds " 'index(kinds, " " $1 " ") {
       name = $1
       for (i = 2; $i != "hzplot"; ++i) name = name " " $i
       printf "%-44s %10.4f %10.4f %8s %8s %8s\n", name " (numpy)", $(i + 1) / 1000, $(i + 4) / 1000, $NF, "-", "-"
     }' "$out/calls.txt"

if [ -n "$quick" ]; then
  modes="-t+-u -m"
  figure_runs=1
else
  modes="-t -u -m -t+-u -t+-m -u+-m"
  figure_runs=$runs
fi
POINTS=$points RUNS=$figure_runs KINDS=$kinds MODES=$modes "$root/bench/report_ratios.sh" \
  >"$out/figure.txt"
# "plain  -t -u   pdf  0.102  0.305 0.33  1.709 0.06  15.8 0.77" with a pair of
# columns for each peer, after the header line that names them.
awk 'NR == 1 {
       for (i = 1; i <= NF; ++i) if ($i ~ /^\//) peers[++n] = substr($i, 2)
       next
     }
     {
       f = NF; render = $f; peak = $(f - 1)
       # the switches: the words after the kind up to the format
       mode = ""; for (i = 2; $i ~ /^-/; ++i) mode = mode (mode == "" ? "" : " ") $i
       fmt = $i; hz = $(i + 1)
       if (render != "-") render = sprintf("%.2f", render)
       for (p = 1; p <= n; ++p)
         printf "%-44s %10.4f %10.4f %8.2f %8.1f %8s\n", "figure " $1 " " mode " " fmt " (" peers[p] ")",
                hz, $(i + 2 * p), $(i + 2 * p + 1), peak, (p == 1 ? render : "-")
     }' "$out/figure.txt"

for threads in "${THREADS:-}" $([ "${THREADS:-}" = 1 ] || echo 1); do
  HZPLOT=$build/hzplot POINTS=$points RUNS=$runs KINDS=$kinds THREADS=$threads \
    "$root/bench/listing_floor.sh" >"$out/floor.txt"
  label="threads ${threads:-default}"
  # "plain 2000000 0.0650 0.0310 0.0030 2.10 21.6 0.90"
  awk -v label="$label" 'NR > 1 {
         printf "%-44s %10.4f %10.4f %8.2f %8s %8s\n", "-u -o " $1 ", null device (cp), " label, $3, $4, $6, "-", "-"
         printf "%-44s %10.4f %10.4f %8.2f %8s %8s\n", "-u -o " $1 ", null device (cat), " label, $3, $5, $7, "-", "-"
       }' "$out/floor.txt"
done
