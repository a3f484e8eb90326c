#!/usr/bin/env bash
# Makes the README's pictures of the bundled example with hzplot itself:
# docs/line12-time.png (-t), docs/line12-depth.png (-u),
# docs/line12-migrated.png (-m), docs/line12-paper.png (-u -m in the paper
# palette) and docs/line12-report.png (the report figure of -u -m, with the
# migration shifts, at 300 dpi). Run from examples/ so that the label reads
# line12.hor, with a fixed date stamp so that the same program gives the same
# files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh g++ make cmake pkg-config libpng-dev libcairo2-dev libsdl2-dev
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
