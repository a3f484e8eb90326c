#!/usr/bin/env bash
# Builds hzplot with its tests (warnings as errors) and runs the whole suite.
# The window tests start X servers of their own (Xvfb); the suite never uses
# the desktop's display, so that "auto" means the image file in every other test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh g++ make cmake pkg-config libpng-dev googletest libgtest-dev \
  libsdl2-dev libx11-dev libcairo2-dev xvfb x11-apps xdotool librsvg2-bin poppler-utils \
  ghostscript groff-base
unset DISPLAY WAYLAND_DISPLAY
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHZPLOT_WERROR=ON >/dev/null
cmake --build build-test -j "$(nproc)"

# The manual page renders without a warning, and the install puts the program
# and the page where they belong.
man_warnings=$(groff -man -Tutf8 -ww -z docs/hzplot.1 2>&1)
if [ -n "$man_warnings" ]; then
  echo "docs/hzplot.1: $man_warnings" >&2
  exit 1
fi
rm -rf build-test/install
cmake --install build-test --prefix build-test/install >/dev/null
for installed in bin/hzplot share/man/man1/hzplot.1; do
  [ -f "build-test/install/$installed" ] || { echo "not installed: $installed" >&2; exit 1; }
done

ctest --test-dir build-test --output-on-failure -j "$(nproc)"

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHZPLOT_WERROR=ON \
  -DHZPLOT_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$(nproc)"
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

# A minute of fuzzing the reader, the conversion and the display, from the
# seed corpus; a crash, a sanitizer report or a hang fails the run.
scripts/fuzz.sh 60
