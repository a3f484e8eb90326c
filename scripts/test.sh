#!/usr/bin/env bash
# Builds hzplot with its tests (warnings as errors) and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh g++ make cmake pkg-config libpng-dev googletest libgtest-dev
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHZPLOT_WERROR=ON >/dev/null
cmake --build build-test -j "$(nproc)"
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
