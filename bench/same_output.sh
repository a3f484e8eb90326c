#!/usr/bin/env bash
# Checks that hzplot and hzplot_baseline write byte-identical listings and
# images on a generated file, in each mode with the listing.
#   same_output.sh HZPLOT BASELINE MAKE_HORIZONS WORK_DIR [POINTS]
set -euo pipefail
hzplot=$1 baseline=$2 make_horizons=$3 work=$4 points=${5:-20000}
mkdir -p "$work"
cd "$work"
"$make_horizons" --points "$points" --seed 7 check.hor
export SOURCE_DATE_EPOCH=1700000000
failed=0
for mode in -t -u -m; do
  for program in hzplot baseline; do
    printf '%s\n' "$program$mode.lst" |
      HZPLOT_DEVICE="png:$program$mode.png" "${!program}" check.hor "$mode" -o >/dev/null 2>&1 ||
      { echo "$program $mode -o: exit status $?" >&2; failed=1; }
  done
  for kind in lst png; do
    cmp "hzplot$mode.$kind" "baseline$mode.$kind" || failed=1
  done
done
exit $failed
