// Showing the drawing while it is drawn: a device that shows its pixels is
// asked to present them every present_interval while drawing goes on.
#include <algorithm>

#include "gfx/raster/state.h"

namespace gfx {
namespace {

using std::chrono::steady_clock;

// Below the 50 ms that a watcher notices, leaving room for the drawing calls
// between two looks at the clock.
constexpr steady_clock::duration present_interval = std::chrono::milliseconds(40);

// A present that takes long (a huge screen) is spaced out so that it never
// takes more than a fifth of the time.
constexpr int slow_present_factor = 4;

}  // namespace

void present_if_due() {
    state.drawing_calls = 0;
    if (!state.active) return;
    const steady_clock::time_point now = state.clock();
    if (now < state.next_present) return;
    state.active->present(graph_framebuffer());
    const steady_clock::time_point done = state.clock();
    state.next_present = done + std::max(present_interval, slow_present_factor * (done - now));
}

}  // namespace gfx
