// The plot display in the framebuffer: scales, border, ticks and labels, the
// date stamp, and segments mapped to pixels and clipped at the plot edges.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "display/plot.h"
#include "display/screen.h"
#include "gfx/graphics.h"
#include "gfx/raster/font8x8.h"

namespace {

struct extents {
    double top_left = 0, z_max = 5, x_max = 10, t_max = 4;
};

void set_modes(int16_t m, int16_t u, int16_t t) {
    mig = m;
    unmig = u;
    tim = t;
}

void open_screen(const char* size = "640x480") {
    setenv("HZPLOT_DEVICE", "memory", 1);
    setenv("HZPLOT_SCREEN", size, 1);
    stamp_epoch = 668164023;  // Tue Mar 05 09:07:03 1991 UTC
    int16_t driver, mode;
    detectgraph(&driver, &mode);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
}

void open_plot(const extents& e = {}, const char* size = "640x480") {
    open_screen(size);
    top_left = e.top_left;
    set_screen(e.top_left, e.z_max, e.x_max, e.t_max);
}

std::vector<uint8_t> snapshot() {
    framebuffer fb = graph_framebuffer();
    return {fb.pixels, fb.pixels + static_cast<size_t>(fb.width) * fb.height};
}

uint8_t pixel(int x, int y) { return graph_framebuffer().at(x, y); }

// The rows (or columns) along a line of pixels that hold colour 14.
std::vector<int> marked(bool vertical, int fixed, int from, int to) {
    std::vector<int> found;
    for (int i = from; i <= to; ++i)
        if ((vertical ? pixel(fixed, i) : pixel(i, fixed)) == 14) found.push_back(i);
    return found;
}

// Every set pixel of the text's glyphs that lies on the screen has colour c.
void expect_text(int x, int y, const std::string& text, uint8_t c = 14) {
    framebuffer fb = graph_framebuffer();
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = font8x8[static_cast<unsigned char>(text[i])];
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                int px = x + static_cast<int>(8 * i) + col, py = y + row;
                if (px < 0 || py < 0 || px >= fb.width || py >= fb.height) continue;
                if (glyph[row] & (0x80 >> col)) {
                    EXPECT_EQ(fb.at(px, py), c) << "'" << text << "' at " << x << "," << y;
                }
            }
    }
}

TEST(scales, span_first_to_last_pixel) {
    struct {
        const char* screen;
        extents e;
        double x, y, t;
    } cases[] = {
        {"640x480", {0, 5, 10, 4}, 63.9, 95.8, 119.75},
        {"640x480", {2, 5, 12, 4}, 63.9, 95.8, 119.75},
        {"320x200", {0, 5, 10, 4}, 31.9, 39.8, 49.75},
        {"640x480", {0, 8000, 10000, 4}, 0.0639, 0.059875, 119.75},
    };
    set_modes(1, 0, 0);
    for (const auto& c : cases) {
        open_plot(c.e, c.screen);
        EXPECT_DOUBLE_EQ(xscale, c.x);
        EXPECT_DOUBLE_EQ(yscale, c.y);
        EXPECT_DOUBLE_EQ(tscale, c.t);
        EXPECT_EQ(view.right, atoi(c.screen) - 1);
        closegraph();
    }
}

TEST(frame, border_on_the_outermost_pixels) {
    set_modes(1, 0, 0);
    open_plot();
    for (int x = 0; x < 640; ++x) {
        EXPECT_EQ(pixel(x, 0), 14);
        EXPECT_EQ(pixel(x, 479), 14);
    }
    for (int y = 0; y < 480; ++y) {
        EXPECT_EQ(pixel(0, y), 14);
        EXPECT_EQ(pixel(639, y), 14);
    }
    EXPECT_EQ(pixel(1, 1), 0);
    closegraph();
}

TEST(frame, date_stamp_at_20_40_with_its_line_end_glyph) {
    set_modes(1, 0, 0);
    open_plot();
    expect_text(20, 40, "Tue Mar 05 09:07:03 1991\n");
    EXPECT_EQ(getx(), 220);  // 25 cells from column 20
    closegraph();
}

TEST(frame, date_stamp_of_the_last_second_of_9999) {
    set_modes(1, 0, 0);
    open_screen();
    stamp_epoch = 253402300799;
    set_screen(0, 5, 10, 4);
    expect_text(20, 40, "Fri Dec 31 23:59:59 9999\n");
    closegraph();
}

TEST(ticks, vertical_axis_rows) {
    struct {
        const char* what;
        int16_t tim;
        double z_max;
        std::vector<int> rows;
    } cases[] = {
        {"z_max 5", 0, 5, {0, 96, 192, 287, 383, 479}},
        {"t_max 4 with -t, even beside a depth switch", 1, 5, {0, 120, 240, 359, 479}},
        {"z_max 4.5: the sixth tick falls below", 0, 4.5, {0, 106, 213, 319, 426}},
        {"z_max 0.5: tick 0 only", 0, 0.5, {0}},
        {"a negative z_max: tick 0 only", 0, -5, {0}},
    };
    for (const auto& c : cases) {
        set_modes(1, 0, c.tim);
        open_plot({0, c.z_max, 10, 4});
        // Column 8 holds nothing but the border and the left ticks.
        std::vector<int> rows = marked(true, 8, 0, 479);
        std::vector<int> expected = c.rows;
        if (expected.back() != 479) expected.push_back(479);  // the bottom border
        EXPECT_EQ(rows, expected) << c.what;
        EXPECT_EQ(marked(true, 631, 0, 479), expected) << c.what;  // right ticks
        closegraph();
    }
}

TEST(ticks, vertical_ticks_reach_16_pixels_in) {
    set_modes(1, 0, 0);
    open_plot();
    EXPECT_EQ(marked(false, 96, 0, 639),
              (std::vector<int>{0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,
                                12,  13,  14,  15,  16,  623, 624, 625, 626, 627, 628, 629,
                                630, 631, 632, 633, 634, 635, 636, 637, 638, 639}));
    closegraph();
}

TEST(ticks, z_max_95_8_gives_96_ticks_and_labels_to_95) {
    set_modes(1, 0, 0);
    open_plot({0, 95.8, 10, 4});
    std::vector<int> rows = marked(true, 8, 0, 478);
    ASSERT_EQ(rows.size(), 96u);
    for (int n = 0; n < 96; ++n) EXPECT_EQ(rows[n], 5 * n);
    expect_text(16, 475, "95");
    closegraph();
}

TEST(ticks, horizontal_axis_columns_and_labels) {
    for (double left : {0.0, 2.0}) {
        set_modes(1, 0, 0);
        open_plot({left, 5, left + 10, 4});
        std::vector<int> columns{0, 64, 128, 192, 256, 319, 383, 447, 511, 575, 639};
        EXPECT_EQ(marked(false, 475, 0, 639), columns);  // short bottom ticks, rows 471..479
        EXPECT_EQ(marked(false, 466, 0, 639), (std::vector<int>{0, 319, 639}));  // long ones
        EXPECT_EQ(pixel(64, 470), 0);
        EXPECT_EQ(pixel(64, 8), 14);
        EXPECT_EQ(pixel(64, 9), 0);
        EXPECT_EQ(pixel(319, 16), 14);
        expect_text(16, 0, "0");
        expect_text(16, 479, "5");
        expect_text(0, 16, "0");
        expect_text(319, 16, "5");
        expect_text(639, 16, "10");
        closegraph();
    }
}

// Each axis stops at tick 32767 at the latest, whatever the scale: without
// that bound the tiny scales and the one that puts every tick on the
// starting edge would run for minutes. The cases run in a child process that
// an alarm ends, so that a runaway fails the test in seconds.
TEST(ticks, hostile_extents_finish_at_once) {
    extents cases[] = {
        {0, 1e-300, 1e-300, 1e-300},  // one unit spans some 10^302 pixels
        {0, 1e-5, 1e-5, 1e-5},        // one unit spans 10^7 pixels
        {0, 40000, 40000, 40000},     // far more than 32767 ticks on every axis
        {1e6, -5, -1e6, -4},          // negative scales
        {0, 1e300, 1e300, 1e300},     // every tick on the starting edge
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        for (const auto& e : cases) {
            set_modes(1, 0, 1);
            open_plot(e);
            if (pixel(0, 0) != 14) _exit(2);
            closegraph();
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "a case ran past the time limit" : "the border is missing");
}

struct line_drawn {
    int64_t x1, y1, x2, y2;
};

struct plot_case {
    const char* what;
    int16_t mig, unmig, tim;
    double x1, v1, x2, v2;
    int16_t colour;
    std::vector<line_drawn> lines;
    friend void PrintTo(const plot_case& c, std::ostream* os) { *os << c.what; }
};

class segments : public testing::TestWithParam<plot_case> {};

// The pixels plot sets are those of the expected lines drawn directly, and the
// current position ends at the last line's right-hand end.
TEST_P(segments, draw_the_expected_lines) {
    const plot_case& c = GetParam();
    set_modes(c.mig, c.unmig, c.tim);
    open_plot();
    plot(c.x1, c.v1, c.x2, c.v2, c.colour);
    std::vector<uint8_t> drawn = snapshot();
    int64_t x = getx(), y = gety();
    closegraph();

    open_plot();
    setcolor(c.colour);
    for (const line_drawn& l : c.lines) line(l.x1, l.y1, l.x2, l.y2);
    EXPECT_TRUE(drawn == snapshot()) << c.what;
    closegraph();
    EXPECT_EQ(x, c.lines.back().x2) << c.what;
    EXPECT_EQ(y, c.lines.back().y2) << c.what;
}

// A horizon's next segment starts at the pixel where the last one ended, but
// only under the scales that pixel was found with: after a new set_screen the
// same values map anew.
TEST(segments, a_new_screen_maps_a_shared_end_anew) {
    set_modes(0, 0, 1);
    open_plot();  // x_max 10: x = 8 is column 511
    plot(0, 1, 8, 2, 14);
    closegraph();
    open_plot({0, 5, 20, 4});  // x_max 20: x = 8 is column 256
    plot(8, 2, 9, 2, 14);
    std::vector<uint8_t> drawn = snapshot();
    closegraph();
    open_plot({0, 5, 20, 4});
    setcolor(14);
    line(256, 240, 288, 240);
    EXPECT_TRUE(drawn == snapshot());
    closegraph();
    set_modes(0, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(
    plot, segments,
    testing::Values(
        plot_case{"cut at the left edge", 1, 0, 0, -1, 1, 2, 2, 12, {{0, 128, 128, 192}}},
        plot_case{
            "the same, ends given right to left", 1, 0, 0, 2, 2, -1, 1, 12, {{0, 128, 128, 192}}},
        plot_case{"time scale", 0, 0, 1, -1, 1, 2, 2, 14, {{0, 160, 128, 240}}},
        plot_case{"time and depth: drawn twice, depth first",
                  0,
                  1,
                  1,
                  -1,
                  1,
                  2,
                  2,
                  11,
                  {{0, 128, 128, 192}, {0, 160, 128, 240}}},
        plot_case{"cut at both edges", 1, 0, 0, -1, 1, 11, 3, 12, {{0, 112, 639, 271}}},
        plot_case{"cut at the right edge", 1, 0, 0, 3, 1, 12, 4, 12, {{192, 96, 639, 319}}},
        plot_case{"wholly right: a point on the right border",
                  1,
                  0,
                  0,
                  11,
                  1,
                  12,
                  2,
                  12,
                  {{639, 96, 639, 96}}},
        plot_case{"wholly left: a point on the left border",
                  1,
                  0,
                  0,
                  -3,
                  1,
                  -2,
                  2,
                  12,
                  {{0, 192, 0, 192}}},
        plot_case{"vertical inside", 1, 0, 0, 1, 1, 1, 3, 12, {{64, 96, 64, 287}}},
        plot_case{"rows beyond the plot go to the device unchanged",
                  1,
                  0,
                  0,
                  5,
                  -1,
                  6,
                  6,
                  12,
                  {{319, -95, 383, 575}}},
        plot_case{"millions of pixels out, cut without wrapping",
                  1,
                  0,
                  0,
                  -1e5,
                  1,
                  1e5,
                  3,
                  12,
                  {{0, 191, 639, 192}}},
        plot_case{
            "far beyond 16 bits on the right", 1, 0, 0, 5, 1, 1e9, 1, 12, {{319, 96, 639, 96}}}));

TEST(edge, orders_and_cuts_in_wide_integers) {
    struct {
        int64_t in[4];
        int64_t out[4];
    } cases[] = {
        {{-63, 96, 128, 192}, {0, 128, 128, 192}},
        {{128, 192, -63, 96}, {0, 128, 128, 192}},
        {{703, 96, 767, 192}, {639, 96, 639, 96}},
        {{-191, 96, -127, 192}, {0, 192, 0, 192}},
        {{64, 96, 64, 287}, {64, 96, 64, 287}},
        {{-4000000000000, 0, 4000000000000, 8000000000000}, {0, 4000000000000, 639, 4000000000639}},
    };
    open_plot();
    for (const auto& c : cases) {
        int64_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        edge(x1, y1, x2, y2);
        EXPECT_EQ(x1, c.out[0]);
        EXPECT_EQ(y1, c.out[1]);
        EXPECT_EQ(x2, c.out[2]);
        EXPECT_EQ(y2, c.out[3]);
    }
    closegraph();
}

}  // namespace
