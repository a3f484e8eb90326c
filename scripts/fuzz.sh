#!/usr/bin/env bash
# Fuzzes the horizon reader, the conversion and the display with libFuzzer
# (clang, AddressSanitizer, UndefinedBehaviorSanitizer) for SECONDS seconds in
# each of PROCESSES processes (1 unless given), side by side on one corpus.
# New inputs collect in build-fuzz/corpus; a failing input is kept as
# build-fuzz/crash-* (or leak-*, timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
processes=${2:-1}
scripts/deps.sh clang-14 libclang-rt-14-dev cmake make libpng-dev
# Debug information as line tables only, what a report's stack needs.
CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DHZPLOT_FUZZ=ON -DBUILD_TESTING=OFF \
  -DHZPLOT_WINDOW=OFF >/dev/null
cmake --build build-fuzz --target fuzz_horizons -j "$(nproc)"
mkdir -p build-fuzz/corpus
fuzz_options=(-max_total_time="$seconds" -max_len=8192 -timeout=10 -close_fd_mask=2
  -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/")
if [ "$processes" -eq 1 ]; then
  build-fuzz/tests/fuzz/fuzz_horizons "${fuzz_options[@]}" build-fuzz/corpus tests/fuzz/corpus
else
  # libFuzzer writes each process's log as fuzz-N.log in the current folder,
  # copies it to standard error when the process ends, and fails if any did.
  source_dir=$PWD
  cd build-fuzz
  rm -f fuzz-*.log
  tests/fuzz/fuzz_horizons -jobs="$processes" -workers="$processes" "${fuzz_options[@]}" \
    corpus "$source_dir/tests/fuzz/corpus"
fi
