#include "display/plot.h"

#include <bit>
#include <cmath>

#include "core/fp_stop.h"
#include "core/run_reset.h"
#include "core/run_state.h"
#include "display/screen.h"

using ld = long double;

// Truncation toward zero; a value of magnitude 2^63 or more (or not a number)
// is an invalid operation and stops the run with "Domain".
static int64_t to_integer(long double v) {
    constexpr long double limit = 9223372036854775808.0L;  // 2^63
    if (!(v > -limit && v < limit)) fp_stop_domain();
    // Round to nearest, then step toward zero where that went past v: the
    // same as a truncating conversion, without switching the x87 rounding
    // mode for every pixel.
    int64_t n = __builtin_llrintl(v);
    if (v >= 0) {
        if (static_cast<long double>(n) > v) --n;
    } else if (static_cast<long double>(n) < v) {
        ++n;
    }
    return n;
}

static void swap(int64_t& a, int64_t& b) {
    int64_t t = a;
    a = b;
    b = t;
}

// A pixel offset as an integer: n + e, where the data value has put n within
// 2^63; the sum, and every difference of pixels below, is formed wide enough
// that it cannot wrap.
static int64_t add_edge(int64_t edge_pixel, int64_t n) {
    int64_t sum;
    if (!__builtin_add_overflow(edge_pixel, n, &sum)) return sum;
    return n < 0 ? INT64_MIN : INT64_MAX;
}

static ld difference(int64_t a, int64_t b) {
    int64_t d;
    if (!__builtin_sub_overflow(a, b, &d)) return static_cast<ld>(d);
    return static_cast<ld>(static_cast<__int128>(a) - b);
}

void edge(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) {
    if (x1 > x2) {
        swap(x1, x2);
        swap(y1, y2);
    }
    if (x1 > view.right) x1 = view.right;             // wholly right of the plot
    if (x2 < view.left) x2 = view.left;               // wholly left of the plot
    if (x1 >= view.left && x2 <= view.right) return;  // nothing to cut
    float slope = static_cast<float>(difference(y2, y1) / (difference(x2, x1) + 0.001));
    int64_t left_x = x1, left_y = y1, right_x = x2, right_y = y2;
    if (x1 < view.left) {
        y1 = to_integer(slope * difference(view.left, right_x) + right_y + 0.5);
        x1 = view.left;
    }
    if (x2 > view.right) {
        y2 = to_integer(slope * difference(view.right, left_x) + left_y + 0.5);
        x2 = view.right;
    }
}

// The integer part of (a - b) s + 0.5, carried in long double. The same sum
// in double lies within a few units of its last place of the long double one:
// where it is farther than that from an integer, both truncate alike, and the
// double one costs far less. Only the sums close to an integer, such as
// 5 * 63.9 + 0.5, need the long double.
[[gnu::noinline]] static int64_t pixel_offset_exactly(double a, double b, double s) {
    return to_integer((static_cast<ld>(a) - b) * s + 0.5);
}

constexpr double moderate = 1e15;  // no overflow in the double sum (that would raise a flag)

// moderate_bs: b and s are below moderate in magnitude, as the caller found.
[[gnu::always_inline]] inline static int64_t pixel_offset(double a, double b, double s,
                                                          bool moderate_bs) {
    if (moderate_bs && std::fabs(a) < moderate) {
        double scaled = (a - b) * s;
        double sum = scaled + 0.5;
        if (std::fabs(sum) < 4e15) {
            auto whole = static_cast<int64_t>(sum);
            double fraction = std::fabs(sum - static_cast<double>(whole));  // exact
            double margin =
                (std::fabs(scaled) + 1) * 8e-16;  // four units of the last place, and more
            if (fraction > margin && fraction < 1 - margin) return whole;
        }
    }
    return pixel_offset_exactly(a, b, s);
}

// The pixel of the end of the segment drawn last in one colour with one
// scale. The next segment of a horizon starts at those very values, whose
// pixel is then taken from here.
struct end_pixel {
    unsigned serial = 0;  // screen_serial when it was mapped; 0: none yet
    uint64_t x_bits = 0, v_bits = 0;
    int64_t px = 0, py = 0;
};

static thread_local end_pixel last_ends[2][16];  // [time scale or not][colour]
RUN_VARIABLE(last_ends)

// Escape words of a line_list: a word of both columns is never all ones,
// since a column is below 2^15.
constexpr uint32_t escape = 0xFFFFFFFF;
enum : uint32_t { colour_change, wide_line };

static void keep_line(line_list& list, int16_t colour, int64_t x1, int64_t y1, int64_t x2,
                      int64_t y2) {
    // A line of one pixel on the end of the line before, in its colour, sets
    // nothing new: many short segments map to a single pixel.
    if (x1 == x2 && y1 == y2 && colour == list.colour && x1 == list.last_x && y1 == list.last_y)
        return;
    list.last_x = x2;
    list.last_y = y2;
    if (list.direct) {
        list.colour = colour;
        line_shared(x1, y1, x2, y2);
        return;
    }
    if (colour != list.colour) {
        list.words.insert(list.words.end(), {escape, colour_change, static_cast<uint32_t>(colour)});
        list.colour = colour;
    }
    const uint32_t columns = static_cast<uint32_t>(x1) | static_cast<uint32_t>(x2) << 16;
    if (y1 == static_cast<int32_t>(y1) && y2 == static_cast<int32_t>(y2)) {
        list.words.insert(list.words.end(),
                          {columns, static_cast<uint32_t>(y1), static_cast<uint32_t>(y2)});
    } else {
        const auto y1_bits = static_cast<uint64_t>(y1), y2_bits = static_cast<uint64_t>(y2);
        list.words.insert(list.words.end(),
                          {escape, wide_line, columns, static_cast<uint32_t>(y1_bits),
                           static_cast<uint32_t>(y1_bits >> 32), static_cast<uint32_t>(y2_bits),
                           static_cast<uint32_t>(y2_bits >> 32)});
    }
}

void draw_lines(const line_list& list) {
    const uint32_t* w = list.words.data();
    const uint32_t* end = w + list.words.size();
    while (w < end) {
        int64_t y1, y2;
        uint32_t columns = w[0];
        if (columns == escape) {
            if (w[1] == colour_change) {
                setcolor(static_cast<int16_t>(w[2]));
                w += 3;
                continue;
            }
            columns = w[2];
            y1 = static_cast<int64_t>(w[3] | static_cast<uint64_t>(w[4]) << 32);
            y2 = static_cast<int64_t>(w[5] | static_cast<uint64_t>(w[6]) << 32);
            w += 7;
        } else {
            y1 = static_cast<int32_t>(w[1]);
            y2 = static_cast<int32_t>(w[2]);
            w += 3;
        }
        line(columns & 0xFFFF, y1, columns >> 16, y2);
    }
    if (list.colour >= 0) {
        setcolor(list.colour);
        moveto(list.last_x, list.last_y);
    }
}

// Whether mapping a, offset by b and scaled by s, and the cut at the edges
// of lines whose ends are all such, stay far from 2^63, and so cannot stop
// the run: the pixels themselves are needed only where they are drawn
// (bench/listing_floor.sh, the null device against the memory device).
static bool maps_safely(double a, double b, double s) {
    return std::fabs(a) < moderate && std::fabs(b) < moderate && std::fabs(s) < moderate &&
           std::fabs((a - b) * s) < 4e18;
}

// Maps the segment to pixels and draws it, or keeps its line in list where
// one is given.
static void draw(line_list* list, double x1, double v1, double x2, double v2, double vertical_scale,
                 end_pixel& last_end, int16_t colour) {
    if (plot_unseen && maps_safely(x1, top_left, xscale) && maps_safely(x2, top_left, xscale) &&
        maps_safely(v1, 0, vertical_scale) && maps_safely(v2, 0, vertical_scale))
        return;
    const bool moderate_x = std::fabs(top_left) < moderate && std::fabs(xscale) < moderate;
    const bool moderate_v = std::fabs(vertical_scale) < moderate;
    int64_t px1, py1;
    if (last_end.serial == screen_serial && last_end.x_bits == std::bit_cast<uint64_t>(x1) &&
        last_end.v_bits == std::bit_cast<uint64_t>(v1)) {
        px1 = last_end.px;
        py1 = last_end.py;
    } else {
        px1 = add_edge(view.left, pixel_offset(x1, top_left, xscale, moderate_x));
        py1 = add_edge(view.top, pixel_offset(v1, 0, vertical_scale, moderate_v));
    }
    int64_t px2 = add_edge(view.left, pixel_offset(x2, top_left, xscale, moderate_x));
    int64_t py2 = add_edge(view.top, pixel_offset(v2, 0, vertical_scale, moderate_v));
    last_end = {screen_serial, std::bit_cast<uint64_t>(x2), std::bit_cast<uint64_t>(v2), px2, py2};
    edge(px1, py1, px2, py2);
    if (plot_unseen) return;  // mapped for the stop it may make, and not drawn
    if (list != nullptr) {
        keep_line(*list, colour, px1, py1, px2, py2);
        return;
    }
    moveto(px1, py1);
    line(px1, py1, px2, py2);
    moveto(px2, py2);
}

void plot(double x1, double v1, double x2, double v2, int16_t colour) {
    setcolor(colour);
    if (mig || unmig) draw(nullptr, x1, v1, x2, v2, yscale, last_ends[0][colour & 15], colour);
    if (tim) draw(nullptr, x1, v1, x2, v2, tscale, last_ends[1][colour & 15], colour);
}

void plot(line_list& list, double x1, double v1, double x2, double v2, int16_t colour) {
    if (mig || unmig) draw(&list, x1, v1, x2, v2, yscale, last_ends[0][colour & 15], colour);
    if (tim) draw(&list, x1, v1, x2, v2, tscale, last_ends[1][colour & 15], colour);
}
