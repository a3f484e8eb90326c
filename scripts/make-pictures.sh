#!/usr/bin/env bash
# Makes the README's pictures of the bundled example with hzplot itself:
# docs/line12-time.png (-t), docs/line12-depth.png (-u),
# docs/line12-migrated.png (-m), docs/line12-paper.png (-u -m in the paper
# palette) and docs/line12-report.png (the report figure of -u -m, with the
# migration shifts, at 300 dpi); and examples/exported.hor, horizons as
# interpretation software exports them (km and s, a pick every trace of
# 12.5 m, four decimals, CRLF, 1.5 ms of picking jitter), with its report
# figures migrated segment by segment (docs/exported-segments.png) and pick
# by pick (docs/exported-picks.png). Run from examples/ so that the label reads
# line12.hor, with a fixed date stamp so that the same program gives the same
# files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh g++ make cmake pkg-config libpng-dev libcairo2-dev libsdl2-dev gawk
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target hzplot -j "$(nproc)"
cd examples
for picture in time:-t depth:-u migrated:-m; do
  env -u HZPLOT_SCREEN SOURCE_DATE_EPOCH=668164023 \
    HZPLOT_DEVICE="png:$root/docs/line12-${picture%%:*}.png" \
    "$root/build/hzplot" line12.hor "${picture#*:}" </dev/null
done
env -u HZPLOT_SCREEN SOURCE_DATE_EPOCH=668164023 HZPLOT_PALETTE=paper \
  HZPLOT_DEVICE="png:$root/docs/line12-paper.png" "$root/build/hzplot" line12.hor -u -m </dev/null
env -u HZPLOT_SCREEN -u HZPLOT_PALETTE SOURCE_DATE_EPOCH=668164023 HZPLOT_FIGURE=report \
  HZPLOT_UNITS=km,s HZPLOT_SHIFTS=on HZPLOT_DEVICE="png:$root/docs/line12-report.png" \
  "$root/build/hzplot" line12.hor -u -m </dev/null

# Three folded horizons, 1200 picks each, jitter from gawk's own generator,
# seeded, so that the same gawk writes the same file.
gawk 'BEGIN {
  srand(17); pi = atan2(0, -1); printf "2.0 0.5\r\n4 15 0 4\r\n"
  for (h = 0; h < 3; h++) {
    printf "1 0 0\r\n"
    for (i = 0; i < 1200; i++) {
      x = i * 0.0125
      t = 0.4 + h * 0.5 + 0.08 * sin(2 * pi * x / 3.1) + 0.02 * x
      jitter = sqrt(-2 * log(1 - rand())) * cos(2 * pi * rand()) * 0.0015
      printf "0 %.4f %.4f\r\n", x, t + jitter
    }
  }
  printf "-1 0 0\r\n" }' >exported.hor
for migration in segments picks; do
  env -u HZPLOT_SCREEN -u HZPLOT_PALETTE SOURCE_DATE_EPOCH=668164023 HZPLOT_FIGURE=report \
    HZPLOT_UNITS=km,s HZPLOT_SIZE=16x8cm HZPLOT_DPI=200 HZPLOT_MIGRATION=$migration \
    HZPLOT_DEVICE="png:$root/docs/exported-$migration.png" "$root/build/hzplot" exported.hor -u -m \
    </dev/null
done
