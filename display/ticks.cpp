#include <cstdio>

#include "core/run_state.h"
#include "display/colours.h"
#include "display/screen.h"

// The offset of tick n from the starting edge: the integer part of n s + 0.5,
// carried in long double. Returns false when the tick lies beyond the far
// edge or before the starting edge, which ends the axis: that bounds the loop
// for any scale, negative or huge ones included.
static bool tick_offset(int n, double scale, int64_t last, int64_t* offset) {
    long double p = n * static_cast<long double>(scale) + 0.5;
    if (!(p > -1 && p < last + 1)) return false;
    *offset = static_cast<int64_t>(p);
    return true;
}

constexpr int last_tick = 32767;  // the tick index is a 16-bit count

// Writes tick n's label at the current position.
static void label(int n) {
    std::snprintf(msg, sizeof msg, "%d", n);
    outtext(msg);
}

// The ticks of one axis, from the top or left edge on: tick n at the pixel
// rounding of n scale, 16 pixels long on the vertical axis; on the horizontal
// one 8, and 16 for every fifth. Every fifth is labelled with n.
static void axis_ticks(bool vertical, double scale) {
    const int64_t length = vertical ? view.bottom - view.top : view.right - view.left;
    int64_t offset;
    for (int n = 0; n <= last_tick && tick_offset(n, scale, length, &offset); ++n) {
        const bool labelled = n % 5 == 0;
        if (vertical) {
            const int64_t y = view.top + offset;
            line(view.left, y, view.left + 16, y);
            line(view.right, y, view.right - 16, y);
            if (labelled) moveto(view.left + 16, y);
        } else {
            const int64_t x = view.left + offset;
            const int64_t reach = labelled ? 16 : 8;
            line(x, view.top, x, view.top + reach);
            line(x, view.bottom, x, view.bottom - reach);
            if (labelled) moveto(x, view.top + 16);
        }
        if (labelled) label(n);
    }
}

void tic_draw() {
    setcolor(frame_colour);
    axis_ticks(true, tim ? tscale : yscale);
    axis_ticks(false, xscale);
}
