// Lines, clipped at the viewport by computation, and the current position.
//
// Pixel rule: along the major axis (x when |dx| >= |dy|, otherwise y) every
// coordinate from one end to the other gets exactly one pixel, whose minor
// coordinate is the true line's, rounded to the nearest integer, exact halves
// rounded up (towards larger x or y). The rule depends only on the two end
// points, not on their order, so line(a, b) and line(b, a) set the same
// pixels; ends are swapped below only so that the walk runs upward.
//
// Only the visible part of the major axis is walked. It is found with exact
// integer arithmetic for ends anywhere in the 64-bit range (no cutting of far
// ends to a smaller box is needed), so a clipped line sets exactly the pixels
// of the unclipped line that lie inside the clip box, and an end billions of
// pixels away costs no more than a short line.
#include <algorithm>
#include <utility>

#include "gfx/raster/state.h"

namespace gfx {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// A line seen along its major axis: major coordinate a1 + t for t in
// 0..span, with span > 0 and |delta| <= span (both at most 2^64 - 1).
struct major_run {
    i128 a1;     // major coordinate of the first end
    i128 b1;     // minor coordinate of the first end
    i128 span;   // major distance between the ends
    i128 delta;  // minor distance from the first end to the second
};

// The minor coordinate at step t is floor(n / (2 span)) with
// n = 2 delta t + span + 2 span b1; error is n mod 2 span, which the walk
// carries from step to step.
struct minor_point {
    i128 value;
    i128 error;
};

// Exact for every 0 <= t <= span. 2 delta t may need 129 bits, so the
// quotient of |delta| t by span (which fits in 128 unsigned bits) is taken
// first and the rounding decided from its remainder.
// Inlined into both kinds of walk (bench cases bm_line/far_*: a third slower
// where it is not).
[[gnu::always_inline]] inline minor_point minor_at(const major_run& run, i128 t) {
    const u128 span = static_cast<u128>(run.span);
    const u128 product =
        static_cast<u128>(run.delta < 0 ? -run.delta : run.delta) * static_cast<u128>(t);
    const i128 whole = static_cast<i128>(product / span);
    const i128 rest = static_cast<i128>(product % span);
    if (run.delta >= 0) {
        // n = 2 span (b1 + whole) + (2 rest + span)
        if (2 * rest < run.span) return {run.b1 + whole, 2 * rest + run.span};
        return {run.b1 + whole + 1, 2 * rest - run.span};
    }
    // n = 2 span (b1 - whole) + (span - 2 rest)
    if (2 * rest <= run.span) return {run.b1 - whole, run.span - 2 * rest};
    return {run.b1 - whole - 1, 3 * run.span - 2 * rest};
}

// The first t in first..last for which holds(t), or last + 1; holds must be
// false up to some t and true from there on.
template <typename predicate>
i128 first_where(i128 first, i128 last, predicate holds) {
    i128 end = last + 1;
    while (first < end) {
        const i128 middle = first + (end - first) / 2;
        if (holds(middle)) {
            end = middle;
        } else {
            first = middle + 1;
        }
    }
    return first;
}

// Tells the device that wants it of a line drawn; the ends are inside the
// screen, and changes says whether the line changed a pixel.
void tell_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool changes) {
    state.told->line_drawn(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                           static_cast<int>(y2), state.color, changes);
}

// Sets the pixel at (x, y) in the current colour; with noting, also says
// whether it was another colour before.
template <bool noting>
bool set_pixel(int64_t x, int64_t y) {
    if constexpr (noting) {
        const bool changes = pixel(x, y) != state.color;
        putpixel(x, y);
        return changes;
    }
    putpixel(x, y);
    return false;
}

// Walks the steps of run whose pixels fall inside [a_low, a_high] x
// [b_low, b_high]; x_major says whether a is x, reversed whether the run
// starts at the line's second end. With noting, the device that is told of
// lines hears of it.
template <bool noting>
void draw_run(const major_run& run, bool x_major, bool reversed, int64_t a_low, int64_t a_high,
              int64_t b_low, int64_t b_high) {
    i128 first = std::max<i128>(0, a_low - run.a1);
    i128 last = std::min<i128>(run.span, a_high - run.a1);
    if (first > last) return;

    // The minor coordinate is monotonic in t, so the steps inside the minor
    // range form one interval. The major range is at most a screen wide, so
    // these searches take a handful of steps.
    auto minor = [&run](i128 t) { return minor_at(run, t).value; };
    if (run.delta >= 0) {
        first = first_where(first, last, [&](i128 t) { return minor(t) >= b_low; });
        last = first_where(first, last, [&](i128 t) { return minor(t) > b_high; }) - 1;
    } else {
        first = first_where(first, last, [&](i128 t) { return minor(t) <= b_high; });
        last = first_where(first, last, [&](i128 t) { return minor(t) < b_low; }) - 1;
    }
    if (first > last) return;

    minor_point point = minor_at(run, first);
    const minor_point first_point = point;
    bool changes = false;
    const i128 two_span = 2 * run.span;
    const i128 two_delta = 2 * run.delta;
    for (i128 t = first; t <= last; ++t) {
        const auto a = static_cast<int64_t>(run.a1 + t);
        const auto b = static_cast<int64_t>(point.value);
        if (x_major) {
            changes |= set_pixel<noting>(a, b);
        } else {
            changes |= set_pixel<noting>(b, a);
        }
        // |two_delta| <= two_span, so one correction brings error back into
        // 0..two_span - 1.
        point.error += two_delta;
        if (point.error >= two_span) {
            point.error -= two_span;
            ++point.value;
        } else if (point.error < 0) {
            point.error += two_span;
            --point.value;
        }
    }
    if constexpr (noting) {
        // The first and last visible pixels, in the order of the line's ends.
        const auto a_first = static_cast<int64_t>(run.a1 + first);
        const auto a_last = static_cast<int64_t>(run.a1 + last);
        const auto b_first = static_cast<int64_t>(first_point.value);
        const auto b_last = static_cast<int64_t>(minor_at(run, last).value);
        int64_t ends[2][2] = {{a_first, b_first}, {a_last, b_last}};
        if (!x_major) {
            for (auto& end : ends) std::swap(end[0], end[1]);
        }
        if (reversed) std::swap(ends[0], ends[1]);
        tell_line(ends[0][0], ends[0][1], ends[1][0], ends[1][1], changes);
    }
}

i128 magnitude(i128 v) { return v < 0 ? -v : v; }

// A line with both ends inside the clip box: the walk of draw_run from its
// first step to its last, in plain integers (every pixel is visible).
// Returns, with noting, whether a pixel changed.
template <bool noting>
[[gnu::always_inline]] inline bool walk_inside(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const bool forward = x_major ? dx > 0 : dy > 0;
    const int64_t a1 = forward ? (x_major ? x1 : y1) : (x_major ? x2 : y2);
    int64_t b = forward ? (x_major ? y1 : x1) : (x_major ? y2 : x2);
    const int64_t span = x_major ? (forward ? dx : -dx) : (forward ? dy : -dy);
    const int64_t two_delta = 2 * (x_major ? (forward ? dy : -dy) : (forward ? dx : -dx));
    const int64_t two_span = 2 * span;
    int64_t error = span;
    bool changes = false;
    for (int64_t a = a1; a <= a1 + span; ++a) {
        if (x_major) {
            changes |= set_pixel<noting>(a, b);
        } else {
            changes |= set_pixel<noting>(b, a);
        }
        error += two_delta;
        if (error >= two_span) {
            error -= two_span;
            ++b;
        } else if (error < 0) {
            error += two_span;
            --b;
        }
    }
    return changes;
}

// With noting, the device that is told of lines hears of this one.
template <bool noting>
void draw_any_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const clip_box clip = drawing_clip();
    if (clip.left > clip.right) return;

    if (x1 >= clip.left && x1 <= clip.right && x2 >= clip.left && x2 <= clip.right &&
        y1 >= clip.top && y1 <= clip.bottom && y2 >= clip.top && y2 <= clip.bottom) {
        // Ends at most one pixel apart on each axis are all the line has:
        // most segments of a dense horizon are such.
        if (static_cast<uint64_t>(x2 - x1 + 1) <= 2 && static_cast<uint64_t>(y2 - y1 + 1) <= 2) {
            if constexpr (noting) {
                tell_line(x1, y1, x2, y2,
                          pixel(x1, y1) != state.color || pixel(x2, y2) != state.color);
            }
            putpixel(x1, y1);
            putpixel(x2, y2);
        } else if constexpr (noting) {
            tell_line(x1, y1, x2, y2, walk_inside<true>(x1, y1, x2, y2));
        } else {
            walk_inside<false>(x1, y1, x2, y2);
        }
        return;
    }
    const i128 dx = i128{x2} - x1;
    const i128 dy = i128{y2} - y1;
    if (dx == 0 && dy == 0) {
        if (x1 >= clip.left && x1 <= clip.right && y1 >= clip.top && y1 <= clip.bottom) {
            if constexpr (noting) tell_line(x1, y1, x1, y1, pixel(x1, y1) != state.color);
            putpixel(x1, y1);
        }
        return;
    }
    if (magnitude(dx) >= magnitude(dy)) {
        const major_run run = dx > 0 ? major_run{x1, y1, dx, dy} : major_run{x2, y2, -dx, -dy};
        draw_run<noting>(run, true, dx < 0, clip.left, clip.right, clip.top, clip.bottom);
    } else {
        const major_run run = dy > 0 ? major_run{y1, x1, dy, dx} : major_run{y2, x2, -dy, -dx};
        draw_run<noting>(run, false, dy < 0, clip.top, clip.bottom, clip.left, clip.right);
    }
}

// Apart, so that the drawing for the other devices is compiled as if no
// device were ever told (bench cases bm_line/*: no cost against no test).
[[gnu::noinline]] void draw_line_telling(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    draw_any_line<true>(x1, y1, x2, y2);
}

void draw_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    if (state.told != nullptr) [[unlikely]] {
        draw_line_telling(x1, y1, x2, y2);
        return;
    }
    draw_any_line<false>(x1, y1, x2, y2);
}

}  // namespace
}  // namespace gfx

void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    gfx::draw_line(x1, y1, x2, y2);
    gfx::note_drawing();
}

void line_shared(int64_t x1, int64_t y1, int64_t x2, int64_t y2) { gfx::draw_line(x1, y1, x2, y2); }

void moveto(int64_t x, int64_t y) {
    gfx::state.x = x;
    gfx::state.y = y;
}

int64_t getx() { return gfx::state.x; }

int64_t gety() { return gfx::state.y; }

void lineto(int64_t x, int64_t y) {
    gfx::draw_line(gfx::state.x, gfx::state.y, x, y);
    gfx::note_drawing();
    gfx::state.x = x;
    gfx::state.y = y;
}
