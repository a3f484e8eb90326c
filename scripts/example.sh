#!/usr/bin/env bash
# Builds hzplot and plots the bundled example, migrated to depth: in a window
# where there is a display, otherwise into line12.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh g++ make cmake pkg-config libpng-dev libcairo2-dev libsdl2-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target hzplot -j "$(nproc)"
echo "Press Enter to end the run (or Enter, Escape or q in the window)." >&2
build/hzplot examples/line12.hor -m
