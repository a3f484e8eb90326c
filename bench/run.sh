#!/usr/bin/env bash
# Measures hzplot on its threads and on one against hzplot_baseline (the same
# program reading with fscanf and writing with fprintf, one by one) end to
# end: builds both (Release, build-bench/), generates the horizon files there,
# runs the three in turn, checks that they wrote the same listing and image,
# and prints a table of medians.
#
#   bench/run.sh
#   SIZES="200000 2000000" RUNS=3 bench/run.sh    # a quicker run
#
# RUNS     timed runs per program, mode and size (default 5)
# SIZES    points per file (default "200000 2000000 20000000"; 20 M points make
#          a file of about 350 MB and listings of about 400 MB each)
# MODES    representations (default "-t -u -m"), each run with -o
# KINDS    kinds of file (default "plain mixed crlf range": make_horizons --kind);
#          the baseline runs on the plain kind only, as its fscanf reads the
#          other programs' numbers in its own way
# THREADS  HZPLOT_THREADS of the first column (default: the program's default)
# SEED     generator seed (default 1); files are generated once into
#          build-bench/bench-data/ and reused (delete it to regenerate)
# STARTUP_RUNS  runs of the start-to-exit comparison (default 20)
#
# The microbenchmarks of the scanner, the listing, ray and line are built too:
# build-bench/bench/hzplot_micro.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${RUNS:-5}
sizes=${SIZES:-200000 2000000 20000000}
modes=${MODES:--t -u -m}
kinds=${KINDS:-plain mixed crlf range}
seed=${SEED:-1}
startup_runs=${STARTUP_RUNS:-20}
export SOURCE_DATE_EPOCH=1700000000 LC_ALL=C

"$root/scripts/deps.sh" g++ make cmake pkg-config libpng-dev libcairo2-dev googletest libgtest-dev \
  libbenchmark-dev time
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHZPLOT_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target hzplot hzplot_baseline make_horizons hzplot_micro \
  >/dev/null

data=$build/bench-data
work=$build/bench-run
mkdir -p "$data" "$work"
# hzplot on its default threads (or THREADS), on one, and the baseline.
declare -A binary=([hzplot]=$build/hzplot [serial]=$build/hzplot
                   [baseline]=$build/bench/hzplot_baseline)
declare -A threads=([hzplot]=${THREADS:-} [serial]=1 [baseline]=1)
failed=0

# The median of the numbers on standard input.
elapsed() { awk -v s="$1" -v e="$2" 'BEGIN {printf "%.6f\n", e - s}'; }
median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
maximum() { sort -g | tail -n 1; }

# run_once PROGRAM INPUT MODE: one timed run; appends the wall time (s) and the
# peak resident memory (kB) to the program's result files.
run_once() {
  local program=$1 input=$2 mode=$3
  local listing=$work/$program.lst image=$work/$program.png
  rm -f "$listing" "$image"
  printf '%s\n' "$listing" >"$work/$program.name"
  local start=$EPOCHREALTIME status=0
  if [ "$program" = baseline ] && [ "$kind" != plain ]; then return; fi
  HZPLOT_THREADS=${threads[$program]} HZPLOT_DEVICE="png:$image" \
    /usr/bin/time -f %M -o "$work/$program.rss" \
    "${binary[$program]}" "$input" "$mode" -o <"$work/$program.name" >/dev/null \
    2>"$work/$program.err" || status=$?
  local end=$EPOCHREALTIME
  echo "$status" >"$work/$program.status"
  # A file that ends its reading early (the range kind) fails, the same way
  # on one thread and on many.
  if [ "$status" -ne 0 ] && [ "$kind" = plain ]; then
    echo "$program $input $mode -o: exit status $status" >&2
    cat "$work/$program.err" >&2
    failed=1
  fi
  elapsed "$start" "$end" >>"$work/$program.times"
  tail -n 1 "$work/$program.rss" >>"$work/$program.peaks"
}

# same FILE1 FILE2 WHAT: cmp, reporting a difference.
same() {
  if ! cmp -s "$1" "$2"; then
    echo "DIFFERENT: $3" >&2
    failed=1
  fi
}

table=$work/results.txt
{
  echo "hzplot $(git -C "$root" describe --always --dirty 2>/dev/null || echo "(no git)") against hzplot_baseline," \
    "$runs runs each, medians; $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
  echo "hzplot: ${THREADS:-the default} threads; 1 thread: HZPLOT_THREADS=1"
  printf '%-5s %-5s %10s %9s %10s %10s %8s %8s %13s %9s %11s\n' kind mode points "hzplot s" "1 thread s" \
    "baseline s" "1thr/hz" "base/1thr" "hzplot pts/s" "peak MB" "1thr peak MB"
} | tee "$table"

for kind in $kinds; do
for points in $sizes; do
  input=$data/horizons_${points}_seed$seed.hor
  [ "$kind" = plain ] || input=$data/horizons_${kind}_${points}_seed$seed.hor
  if [ ! -s "$input" ]; then
    "$build/bench/make_horizons" --points "$points" --seed "$seed" --kind "$kind" "$input.part"
    mv "$input.part" "$input"
  fi
  cat "$input" >/dev/null  # into the page cache before the first timed run
  for mode in $modes; do
    rm -f "$work"/*.times "$work"/*.peaks
    for ((run = 1; run <= runs; ++run)); do
      for program in hzplot serial baseline; do run_once "$program" "$input" "$mode"; done
      # The messages name each program's own image.
      for program in hzplot serial; do
        sed "s|$work/$program\.|$work/PROGRAM.|g" "$work/$program.err" >"$work/$program.said"
      done
      same "$work/hzplot.said" "$work/serial.said" "messages of $mode on $points points, run $run"
      same "$work/hzplot.status" "$work/serial.status" "statuses of $mode on $points points, run $run"
      for other in serial baseline; do
        [ "$other" = baseline ] && [ "$kind" != plain ] && continue
        same "$work/hzplot.lst" "$work/$other.lst" "listings of $mode on $points points, run $run ($other)"
        same "$work/hzplot.png" "$work/$other.png" "images of $mode on $points points, run $run ($other)"
      done
      if [ "$run" -eq 1 ]; then
        cp "$work/hzplot.png" "$work/hzplot-first.png"
      else
        same "$work/hzplot-first.png" "$work/hzplot.png" \
          "hzplot's image of $mode on $points points changed in run $run"
      fi
    done
    hz=$(median <"$work/hzplot.times")
    one=$(median <"$work/serial.times")
    base=nan
    [ ! -s "$work/baseline.times" ] || base=$(median <"$work/baseline.times")
    hz_mb=$(maximum <"$work/hzplot.peaks")
    one_mb=$(maximum <"$work/serial.peaks")
    awk -v kind="$kind" -v m="$mode" -v n="$points" -v a="$hz" -v o="$one" -v b="$base" -v ma="$hz_mb" -v mo="$one_mb" \
      'BEGIN {printf "%-5s %-5s %10d %9.3f %10.3f %10.3f %8.2f %8.2f %13.3g %9.1f %11.1f\n",
              kind, m, n, a, o, b, o / a, b / o, n / a, ma / 1024, mo / 1024}' | tee -a "$table"
  done
done
done

# Start to exit on the bundled example, beside a program that does nothing.
rm -f "$work"/startup.*
for ((run = 1; run <= startup_runs; ++run)); do
  start=$EPOCHREALTIME
  HZPLOT_DEVICE="png:$work/line12.png" "$build/hzplot" "$root/examples/line12.hor" -m \
    </dev/null >/dev/null 2>&1 || failed=1
  middle=$EPOCHREALTIME
  /usr/bin/true
  end=$EPOCHREALTIME
  elapsed "$start" "$middle" >>"$work/startup.hzplot"
  elapsed "$middle" "$end" >>"$work/startup.true"
done
awk -v a="$(median <"$work/startup.hzplot")" -v b="$(median <"$work/startup.true")" \
  -v n="$startup_runs" 'BEGIN {printf "start to exit, median of %d: hzplot examples/line12.hor -m %.1f ms, true %.1f ms\n",
                               n, a * 1000, b * 1000}' | tee -a "$table"

if [ "$failed" -ne 0 ]; then
  echo "bench/run.sh: some runs failed or wrote different output (see above)" >&2
  exit 1
fi
echo "listings and images identical; table in $table"
