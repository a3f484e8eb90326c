#!/usr/bin/env bash
# The migration by picks (-m --migration=picks) against the classic migration
# (-m), each with its listing and its PNG, on the same threads, run in turn
# pair by pair; prints the median time of each and the median of the pairs'
# ratios. Builds hzplot (Release, build-bench/) and generates the inputs
# there: make_horizons' plain and mixed files, and a line exported the way
# interpretation software writes it (km and s, a pick every trace of 12.5 m,
# four decimals, CRLF, a millisecond or two of picking jitter).
#
#   bench/picks.sh
#   POINTS=200000 RUNS=3 THREADS="1 2" bench/picks.sh
#
# POINTS   points per file (default 2000000)
# RUNS     pairs of runs per file and thread count (default 7)
# THREADS  HZPLOT_THREADS values (default "1 NPROC")
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
points=${POINTS:-2000000}
runs=${RUNS:-7}
threads_list=${THREADS:-1 $(nproc)}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C

"$root/scripts/deps.sh" g++ make cmake pkg-config libpng-dev libcairo2-dev googletest libgtest-dev \
  libbenchmark-dev gawk
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target hzplot make_horizons >/dev/null

data=$build/bench-data
work=$build/bench-picks
mkdir -p "$data" "$work"

# Horizons of a line 25 km long in km and s, a pick every 12.5 m, folded and
# faulted, with Gaussian jitter of 1.5 ms (Box-Muller), as an export writes
# them.
exported() {
  gawk -v points="$1" 'BEGIN {
    srand(17); pi = atan2(0, -1); printf "2.0 0.5\r\n6 25 0 4\r\n"
    per = 2000; horizons = int(points / per); if (horizons < 1) horizons = 1
    for (h = 0; h < horizons; h++) {
      printf "1 0 0\r\n"
      x0 = (h * 7.3) % 22; t0 = 0.4 + (h % 30) * 0.1
      for (i = 0; i < per; i++) {
        x = x0 + i * 0.0125
        t = t0 + 0.08 * sin(2 * pi * x / 3.1) + 0.02 * x
        jitter = sqrt(-2 * log(1 - rand())) * cos(2 * pi * rand()) * 0.0015
        printf "0 %.4f %.4f\r\n", x, t + jitter
      }
    }
    printf "-1 0 0\r\n" }' >"$2"
}

declare -A files=([plain]=$data/picks-plain-$points.hor [mixed]=$data/picks-mixed-$points.hor
                  [exported]=$data/picks-exported-$points.hor)
[ -s "${files[plain]}" ] || "$build/bench/make_horizons" --points "$points" --kind plain "${files[plain]}"
[ -s "${files[mixed]}" ] || "$build/bench/make_horizons" --points "$points" --kind mixed "${files[mixed]}"
[ -s "${files[exported]}" ] || exported "$points" "${files[exported]}"

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One timed run: the seconds it took.
timed() {
  local threads=$1 input=$2
  shift 2
  local start=$EPOCHREALTIME
  "$build/hzplot" --no-wait --threads="$threads" --device="png:$work/out.png" \
    --listing="$work/out.lst" "$input" -m "$@" >/dev/null 2>"$work/err" ||
    { echo "hzplot $input -m $*: failed" >&2; cat "$work/err" >&2; exit 1; }
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.6f\n", e - s}'
}

printf '%-9s %7s %10s %10s %7s\n' file threads classic picks ratio
for kind in plain mixed exported; do
  for threads in $threads_list; do
    : >"$work/classic" && : >"$work/picks" && : >"$work/ratios"
    timed "$threads" "${files[$kind]}" >/dev/null  # warm the page cache
    for ((i = 0; i < runs; i++)); do
      c=$(timed "$threads" "${files[$kind]}")
      p=$(timed "$threads" "${files[$kind]}" --migration=picks)
      echo "$c" >>"$work/classic"
      echo "$p" >>"$work/picks"
      awk -v c="$c" -v p="$p" 'BEGIN {printf "%.4f\n", p / c}' >>"$work/ratios"
    done
    printf '%-9s %7s %10.3f %10.3f %7.2f\n' "$kind" "$threads" "$(median <"$work/classic")" \
      "$(median <"$work/picks")" "$(median <"$work/ratios")"
  done
done
