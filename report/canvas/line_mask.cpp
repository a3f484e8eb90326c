#include "report/canvas/line_mask.h"

#include <algorithm>
#include <cmath>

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
                mask_bounds bounds) {
    m.pixels = pixels;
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

void mask_segment(line_mask& m, double x0, double y0, double x1, double y1, double width) {
    stroke s{
        x0, y0, x1 - x0, y1 - y0, 0, 0, width / 2 + 0.5, width / 2 - 0.5, std::min(1.0, width)};
    const double length2 = s.ex * s.ex + s.ey * s.ey;
    if (length2 > 0) s.inverse_length2 = 1 / length2;
    if (s.ey != 0) s.inverse_ey = 1 / s.ey;
    const mask_bounds& b = m.bounds;
    const int row_first = static_cast<int>(
        std::clamp<double>(std::floor(std::min(y0, y1) - s.reach - 0.5), b.top, b.bottom + 1));
    const int row_last = static_cast<int>(
        std::clamp<double>(std::ceil(std::max(y0, y1) + s.reach - 0.5), b.top - 1, b.bottom));
    // A tile row at a time, passed over where the stroke meets only full tiles.
    for (int band = row_first / mask_tile * mask_tile; band <= row_last; band += mask_tile) {
        const int top = std::max(band, row_first);
        const int bottom = std::min(band + mask_tile - 1, row_last);
        uint16_t* open =
            m.open_in_tile.data() + static_cast<size_t>(band / mask_tile) * m.tile_columns;
        int first, last;
        if (!span(s, top + 0.5, bottom + 0.5, m.bounds, &first, &last) ||
            all_full(open, first, last))
            continue;
        for (int y = top; y <= bottom; ++y) draw_row(m, s, y, open);
    }
}
