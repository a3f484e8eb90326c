#include "report/canvas/line_mask.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

// A stroke's geometry, in pixels.
struct stroke {
    double x0, y0, ex, ey;   // start, and the step to the end
    double inverse_length2;  // 1 / (ex^2 + ey^2), 0 for a dot
    double inverse_ey;       // 1 / ey, 0 for a level stroke
    double reach;            // half the width and half a pixel: beyond it nothing is covered
    double solid;            // within it a pixel is wholly covered (negative: never)
    double most;             // the coverage of a line thinner than a pixel
};

// The coverage of the pixel whose centre is (px, py), 0 to 255.
uint8_t coverage(const stroke& s, double px, double py) {
    const double qx = px - s.x0, qy = py - s.y0;
    const double t = std::clamp((qx * s.ex + qy * s.ey) * s.inverse_length2, 0.0, 1.0);
    const double dx = qx - t * s.ex, dy = qy - t * s.ey;
    const double d2 = dx * dx + dy * dy;
    if (d2 >= s.reach * s.reach) return 0;
    if (s.solid >= 0 && d2 <= s.solid * s.solid) return 255;
    const double c = std::min(s.reach - std::sqrt(d2), s.most);
    return static_cast<uint8_t>(std::max(c, 0.0) * 255 + 0.5);
}

// The columns within bounds that the stroke may reach in the rows whose
// centres lie from low to high: those of the part of the segment within reach
// of them, widened by reach.
bool span(const stroke& s, double low, double high, const mask_bounds& b, int* first, int* last) {
    double t_low = 0, t_high = 1;
    if (s.ey != 0) {
        double a = (low - s.reach - s.y0) * s.inverse_ey;
        double c = (high + s.reach - s.y0) * s.inverse_ey;
        if (a > c) std::swap(a, c);
        t_low = std::max(t_low, a);
        t_high = std::min(t_high, c);
        if (t_low > t_high) return false;
    } else if (s.y0 <= low - s.reach || s.y0 >= high + s.reach) {
        return false;
    }
    const double xa = s.x0 + t_low * s.ex, xb = s.x0 + t_high * s.ex;
    const double left = std::min(xa, xb) - s.reach, right = std::max(xa, xb) + s.reach;
    *first = static_cast<int>(std::clamp<double>(std::floor(left - 0.5), b.left, b.right + 1));
    *last = static_cast<int>(std::clamp<double>(std::ceil(right - 0.5), b.left - 1, b.right));
    return *first <= *last;
}

// Whether every tile of the tile row from column first to last is full.
bool all_full(const uint16_t* open, int first, int last) {
    for (int t = first / mask_tile; t <= last / mask_tile; ++t)
        if (open[t] != 0) return false;
    return true;
}

void draw_row(line_mask& m, const stroke& s, int y, uint16_t* open) {
    const double cy = y + 0.5;
    int first, last;
    if (!span(s, cy, cy, m.bounds, &first, &last)) return;
    uint8_t* row = m.pixels + y * m.stride;
    for (int x = first; x <= last;) {
        const int tile = x / mask_tile;
        const int tile_end = std::min(last, tile * mask_tile + mask_tile - 1);
        if (open[tile] == 0) {
            x = tile_end + 1;
            continue;
        }
        for (; x <= tile_end; ++x) {
            const uint8_t c = coverage(s, x + 0.5, cy);
            if (c <= row[x]) continue;
            if (c == 255) --open[tile];
            row[x] = c;
        }
    }
}

}  // namespace

void mask_start(line_mask& m, uint8_t* pixels, int width, int height, std::ptrdiff_t stride,
                mask_bounds bounds, double line_width) {
    m.pixels = pixels;
    m.line_width = line_width;
    m.queue.clear();
    m.stride = stride;
    m.bounds = {std::max(bounds.left, 0), std::max(bounds.top, 0),
                std::min(bounds.right, width - 1), std::min(bounds.bottom, height - 1)};
    for (int y = 0; y < height; ++y) std::fill_n(pixels + y * stride, width, uint8_t{0});
    m.tile_columns = (width + mask_tile - 1) / mask_tile;
    const int tile_rows = (height + mask_tile - 1) / mask_tile;
    m.open_in_tile.assign(static_cast<size_t>(m.tile_columns) * static_cast<size_t>(tile_rows), 0);
    const mask_bounds& b = m.bounds;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x)
            ++m.open_in_tile[static_cast<size_t>(y / mask_tile * m.tile_columns + x / mask_tile)];
}

namespace {

// The segment, drawn on the rows from first to last only.
void draw_segment(line_mask& m, const queued_segment& q, int first, int last) {
    const double width = m.line_width;
    stroke s{q.x0,
             q.y0,
             q.x1 - q.x0,
             q.y1 - q.y0,
             0,
             0,
             width / 2 + 0.5,
             width / 2 - 0.5,
             std::min(1.0, width)};
    const double length2 = s.ex * s.ex + s.ey * s.ey;
    if (length2 > 0) s.inverse_length2 = 1 / length2;
    if (s.ey != 0) s.inverse_ey = 1 / s.ey;
    const int row_first = static_cast<int>(
        std::clamp<double>(std::floor(std::min(q.y0, q.y1) - s.reach - 0.5), first, last + 1));
    const int row_last = static_cast<int>(
        std::clamp<double>(std::ceil(std::max(q.y0, q.y1) + s.reach - 0.5), first - 1, last));
    // A tile row at a time, passed over where the stroke meets only full tiles.
    for (int band = row_first / mask_tile * mask_tile; band <= row_last; band += mask_tile) {
        const int top = std::max(band, row_first);
        const int bottom = std::min(band + mask_tile - 1, row_last);
        uint16_t* open =
            m.open_in_tile.data() + static_cast<size_t>(band / mask_tile) * m.tile_columns;
        int from, to;
        if (!span(s, top + 0.5, bottom + 0.5, m.bounds, &from, &to) || all_full(open, from, to))
            continue;
        for (int y = top; y <= bottom; ++y) draw_row(m, s, y, open);
    }
}

// Segments queued before they are drawn on threads, each on a band of rows.
constexpr size_t queued_at_most = size_t{1} << 16;

}  // namespace

void mask_segment(line_mask& m, double x0, double y0, double x1, double y1) {
    m.queue.push_back({x0, y0, x1, y1});
    if (m.queue.size() >= queued_at_most) mask_draw_queued(m);
}

// Rows split into bands of whole tile rows, one a thread: no two threads
// touch one pixel or one tile's count, and a pixel's coverage, the largest
// any segment gives it, does not depend on the order they come in, so the
// bytes are those of one thread. A 2 000 000-point file of the mixed kind,
// -u at 300 dpi (bench/report_ratios.sh): the whole run 1.0 s with the lines
// drawn on one thread, 0.63 s on eight; the zigzag of bench/report_zigzag.sh
// 1.2 s and 0.57 s.
void mask_draw_queued(line_mask& m) {
    const int rows = m.bounds.bottom - m.bounds.top + 1;
    const int tile_rows = (rows + mask_tile - 1) / mask_tile + 1;
    const int threads = static_cast<int>(
        std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), size_t{8},
                          m.queue.size() / 256 + 1, static_cast<size_t>(tile_rows)}));
    auto draw_band = [&m](int first, int last) {
        for (const queued_segment& q : m.queue) draw_segment(m, q, first, last);
    };
    std::vector<std::thread> helpers;
    const int start = m.bounds.top / mask_tile;
    const int end = m.bounds.bottom / mask_tile + 1;  // tile rows start..end-1
    int band_first = m.bounds.top;
    for (int i = 0; i < threads; ++i) {
        const int tile_end = start + (end - start) * (i + 1) / threads;
        const int band_last = std::min(m.bounds.bottom, tile_end * mask_tile - 1);
        if (band_last >= band_first) {
            if (i + 1 == threads) {
                draw_band(band_first, band_last);
            } else {
                try {
                    helpers.emplace_back(draw_band, band_first, band_last);
                } catch (const std::system_error&) {
                    draw_band(band_first, band_last);  // no thread: drawn here
                }
            }
        }
        band_first = band_last + 1;
    }
    for (std::thread& t : helpers) t.join();
    m.queue.clear();
}
