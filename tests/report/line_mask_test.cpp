// The lines our own rasterizer draws on a PNG page against cairo's strokes of
// the same lines, and the bounds it keeps to.
#include "report/canvas/line_mask.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "report/canvas/canvas.h"
#include "tests/gfx/rgb_image.h"
#include "tests/report/synthetic.h"

namespace {

struct line {
    double x0, y0, x1, y1;
};

// The lines on a white 100 by 60 pt page at 300 dpi, drawn by cairo as one
// round-joined path per line or by the mask, read back.
rgb_image page_of(const std::vector<line>& lines, double width, bool by_mask,
                  const std::string& name) {
    std::string png;
    canvas* c = canvas_for_page(report_format::png, 100, 60, 300, 0, &png);
    canvas_colour(c, 0xFFFFFF);
    canvas_paint(c);
    canvas_colour(c, 0x0072B2);
    canvas_line_width(c, width);
    canvas_line_style(c, true);
    canvas_clip(c, 5, 5, 90, 50);
    if (by_mask) canvas_mask_begin(c);
    for (const line& l : lines) {
        if (by_mask) {
            canvas_mask_line(c, l.x0, l.y0, l.x1, l.y1);
        } else {
            canvas_move_to(c, l.x0, l.y0);
            canvas_line_to(c, l.x1, l.y1);
            canvas_stroke(c);
        }
    }
    if (by_mask) canvas_mask_paint(c);
    canvas_unclip(c);
    EXPECT_EQ(canvas_close(c), "");
    const std::string path = figure_path(name + (by_mask ? "-mask.png" : "-cairo.png"));
    std::ofstream(path, std::ios::binary) << png;
    return read_png_rgb(path);
}

TEST(line_mask, draws_lines_as_cairo_strokes_them) {
    ASSERT_TRUE(canvas_load().ok());
    struct row {
        const char* name;
        std::vector<line> lines;
        double width;
    };
    const row rows[] = {
        {"level", {{10, 20.3, 80, 20.3}}, 0.75},
        {"upright", {{30.2, 8, 30.2, 50}}, 0.75},
        {"sloping", {{10, 10, 90, 45}, {12, 50, 88, 12}}, 0.75},
        {"a dot and a short dash", {{40, 30, 40, 30}, {50, 30, 50.4, 30.2}}, 1},
        {"thinner than a pixel", {{10, 15, 90, 40}}, 0.1},
        {"wide, and cut by the clip", {{0, 30, 60, 58}}, 5},
    };
    for (const row& r : rows) {
        const rgb_image cairo = page_of(r.lines, r.width, false, r.name);
        const rgb_image mask = page_of(r.lines, r.width, true, r.name);
        ASSERT_GT(cairo.width, 0) << r.name;
        // Anti-aliased edges, and where two lines cross, differ by a quarter of
        // a pixel's coverage at most; a line out of place by a pixel, by all of it.
        EXPECT_EQ(image_difference(mask, cairo, 64), "") << r.name;
    }
}

TEST(line_mask, covers_pixels_within_its_bounds_only_and_takes_the_largest_coverage) {
    std::vector<uint8_t> pixels(40 * 30, 7);
    line_mask m;
    mask_start(m, pixels.data(), 40, 30, 40, {10, 5, 29, 24}, 3);
    for (uint8_t p : pixels) ASSERT_EQ(p, 0);
    mask_segment(m, -100, 15, 100, 15);  // far beyond both sides: rows 13.5 to 16.5
    mask_segment(m, 0, 15, 40, 15);      // again: changes nothing
    mask_draw_queued(m);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const uint8_t p = pixels[static_cast<size_t>(y * 40 + x)];
            const bool inside = x >= 10 && x <= 29 && y >= 5 && y <= 24;
            if (!inside || y < 13 || y > 16) {
                EXPECT_EQ(p, 0) << x << "," << y;
            } else if (y == 14 || y == 15) {
                EXPECT_EQ(p, 255) << x << "," << y;
            } else {
                EXPECT_EQ(p, 128) << x << "," << y;  // half covered
            }
        }
    }
}

}  // namespace
