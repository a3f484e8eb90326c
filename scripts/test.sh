#!/usr/bin/env bash
# Builds hzplot with its tests (warnings as errors) and runs the whole suite.
# The window tests start X servers of their own (Xvfb); the suite never uses
# the desktop's display, so that "auto" means the image file in every other test.
# The last line of the output counts the tests of both suites and the fuzzing
# minute (one test) as "N passed, N failed"; the status is 1 if any failed.
set -euo pipefail
cd "$(dirname "$0")/.."

passed=0
failed=0
step=""  # the step that would stop the script if it failed

# Ends every run, also one stopped by a failing step: names the failures and
# prints the counts as the last line.
finish() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "test.sh: ${step:-a step} failed (status $status)" >&2
    failed=$((failed + 1))
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] || exit 1
}
trap finish EXIT

# Runs the CTest suite in build folder $2 (further arguments go to ctest) and
# adds its counts, read from
# CTest's own summary ("X% tests passed, N tests failed out of M"). A suite
# that fails without that summary counts as one failed test.
# Many tests wait on X servers, pipes and timers: one test more than there are
# cores keeps the cores busy (on two: 53 s against 43 s, under the sanitizers
# 85 s against 71 s). A folder without test times of its own starts from those
# of the first suite, so that CTest starts the longest tests first.
first_suite=""
run_suite() {
  local name=$1 dir=$2 status=0 counts
  local costs=Testing/Temporary/CTestCostData.txt
  shift 2
  step=$name
  if [ -n "$first_suite" ] && [ ! -e "$dir/$costs" ] && [ -e "$first_suite/$costs" ]; then
    mkdir -p "$dir/Testing/Temporary"
    cp "$first_suite/$costs" "$dir/$costs"
  fi
  first_suite=${first_suite:-$dir}
  ctest --test-dir "$dir" --output-on-failure -j "$(($(nproc) + 1))" "$@" | tee "$dir/ctest.log" ||
    status=$?
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' \
    "$dir/ctest.log" | tail -n 1)
  if [ -z "$counts" ]; then
    echo "test.sh: $name: no test summary from ctest (status $status)" >&2
    failed=$((failed + 1))
    return
  fi
  local suite_failed=${counts% *} suite_total=${counts#* }
  passed=$((passed + suite_total - suite_failed))
  failed=$((failed + suite_failed))
  if [ "$status" -ne 0 ] && [ "$suite_failed" -eq 0 ]; then
    echo "test.sh: $name: ctest failed (status $status)" >&2
    failed=$((failed + 1))
  fi
  [ "$suite_failed" -eq 0 ] || echo "test.sh: $name: $suite_failed of $suite_total tests failed" >&2
}

# Configures build folder $1 for Ninja (further arguments go to cmake), which
# keeps both cores compiling where make waits for one target to end before the
# next begins (the sanitizer build 119 s against 146 s on two cores). A folder
# an earlier run configured for make is configured afresh.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -G Ninja -S . -B "$dir" "$@" >/dev/null
}

step="installing the packages"
scripts/deps.sh g++ make cmake ninja-build pkg-config libpng-dev googletest libgtest-dev \
  libsdl2-dev libx11-dev libcairo2-dev xvfb x11-apps xdotool librsvg2-bin poppler-utils \
  fonts-dejavu-core ghostscript qpdf zlib1g-dev groff-base libbenchmark-dev clang-format \
  python3-dev python3-pybind11 python3-numpy python3-pytest python3-matplotlib \
  python3-pandas jupyter-nbconvert python3-ipykernel locales \
  gmt
unset DISPLAY WAYLAND_DISPLAY

# The tree stays as clang-format (.clang-format) lays it out.
step="the clang-format check"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# Debug information as line tables only: what a failing test's backtrace and
# a sanitizer's report need, and the builds below take about half the time on
# two cores (the sanitizer build 135 s against 256 s with -g).
line_tables=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
sanitizer_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1")

# With the Python module, whose pytest suite is one test of the suite, and
# the benchmarks and the baseline, built only: a baseline that no longer fits
# the code fails here, not when someone next measures (and its same-output
# check is a test of the suite).
step="building the program and its tests"
configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo "${line_tables[@]}" -DHZPLOT_WERROR=ON \
  -DHZPLOT_PYTHON=ON -DHZPLOT_BENCH=ON
cmake --build build-test -j "$(nproc)"

# The manual page renders without a warning, and the install puts the program
# and the page where they belong.
step="the manual page check"
man_warnings=$(groff -man -Tutf8 -ww -z docs/hzplot.1 2>&1)
if [ -n "$man_warnings" ]; then
  echo "docs/hzplot.1: $man_warnings" >&2
  exit 1
fi
step="the install check"
rm -rf build-test/install
cmake --install build-test --prefix build-test/install >/dev/null
for installed in bin/hzplot share/man/man1/hzplot.1; do
  [ -f "build-test/install/$installed" ] || { echo "not installed: $installed" >&2; exit 1; }
done
python_site=$(/usr/bin/python3 -c 'import sys; print("lib/python%d.%d/dist-packages" % sys.version_info[:2])')
PYTHONPATH="build-test/install/$python_site" /usr/bin/python3 -c 'import hzplot' ||
  { echo "not installed where Debian's Python finds it: the module hzplot" >&2; exit 1; }

run_suite "the suite" build-test

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
step="the sanitizer build"
configure build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitizer_flags[@]}" \
  -DHZPLOT_WERROR=ON -DHZPLOT_SANITIZE=ON
cmake --build build-sanitize -j "$(nproc)"
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp run_suite "the sanitizer suite" build-sanitize

# The reading on several threads under ThreadSanitizer.
step="the thread sanitizer build"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitizer_flags[@]}" \
  -DHZPLOT_WERROR=ON -DHZPLOT_TSAN=ON -DHZPLOT_WINDOW=OFF
cmake --build build-tsan -j "$(nproc)" --target hzplot pipeline_tests
run_suite "the thread sanitizer suite" build-tsan -R '^pipeline[./]'

# A minute of fuzzing the reader, the conversion and the display, from the
# seed corpus, as two processes of half a minute side by side (the same work
# in half the time on two cores); a crash, a sanitizer report or a hang fails
# the run.
step=""
if scripts/fuzz.sh 30 2; then
  passed=$((passed + 1))
else
  echo "test.sh: the fuzzing minute failed" >&2
  failed=$((failed + 1))
fi
