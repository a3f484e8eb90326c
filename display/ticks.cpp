#include <cstdio>

#include "core/run_state.h"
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

void tic_draw() {
    setcolor(14);
    double s = tim ? tscale : yscale;
    int64_t offset;
    for (int n = 0; n <= last_tick && tick_offset(n, s, view.bottom - view.top, &offset); ++n) {
        int64_t y = view.top + offset;
        line(view.left, y, view.left + 16, y);
        line(view.right, y, view.right - 16, y);
        if (n % 5 == 0) {
            moveto(view.left + 16, y);
            std::snprintf(msg, sizeof msg, "%d", n);
            outtext(msg);
        }
    }
    for (int n = 0; n <= last_tick && tick_offset(n, xscale, view.right - view.left, &offset);
         ++n) {
        int64_t x = view.left + offset;
        line(x, view.top, x, view.top + 8);
        line(x, view.bottom, x, view.bottom - 8);
        if (n % 5 == 0) {
            line(x, view.top, x, view.top + 16);
            line(x, view.bottom, x, view.bottom - 16);
            moveto(x, view.top + 16);
            std::snprintf(msg, sizeof msg, "%d", n);
            outtext(msg);
        }
    }
}
