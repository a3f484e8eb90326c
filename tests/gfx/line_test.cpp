// Lines: exact pixels, the rounding rule, clipping and far-away ends.
#include <chrono>
#include <limits>
#include <random>

#include "gfx_test_support.h"

namespace {

constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64_min = std::numeric_limits<int64_t>::min();

struct segment {
    int64_t x1, y1, x2, y2;
};

std::set<pixel> pixels_of(const segment& s) {
    closegraph();
    int16_t driver = 0;
    int16_t mode = 0;
    initgraph(&driver, &mode, "");
    line(s.x1, s.y1, s.x2, s.y2);
    return lit_pixels();
}

TEST_F(graphics_test, axis_lines_and_points_set_every_pixel_between_the_ends) {
    struct axis_case {
        segment s;
        std::set<pixel> expected;
    };
    const axis_case cases[] = {
        {{10, 20, 13, 20}, {{10, 20}, {11, 20}, {12, 20}, {13, 20}}},
        {{13, 20, 10, 20}, {{10, 20}, {11, 20}, {12, 20}, {13, 20}}},
        {{5, 7, 5, 9}, {{5, 7}, {5, 8}, {5, 9}}},
        {{5, 9, 5, 7}, {{5, 7}, {5, 8}, {5, 9}}},
        {{7, 9, 7, 9}, {{7, 9}}},
        {{7, 9, 8, 10}, {{7, 9}, {8, 10}}},
        {{8, 9, 7, 10}, {{8, 9}, {7, 10}}},
        {{7, 10, 8, 10}, {{7, 10}, {8, 10}}},
        {{0, 0, 0, 1}, {{0, 0}, {0, 1}}},
        {{639, 479, 638, 478}, {{639, 479}, {638, 478}}},
        {{639, 479, 639, 479}, {{639, 479}}},
        {{-1, 3, -1, 3}, {}},
        {{640, 3, 640, 3}, {}},
    };
    for (const auto& [s, expected] : cases) {
        SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2);
        EXPECT_EQ(pixels_of(s), expected);
    }

    // A full row and a full column, in the current colour.
    setcolor(9);
    line(639, 100, 0, 100);
    line(200, 0, 200, 479);
    const framebuffer fb = graph_framebuffer();
    for (int x = 0; x < 640; ++x) EXPECT_EQ(fb.at(x, 100), 9) << x;
    for (int y = 0; y < 480; ++y) EXPECT_EQ(fb.at(200, y), 9) << y;
    EXPECT_EQ(lit_pixels().size(), 640u + 480u - 1u);
}

// Exact halves go to the larger minor coordinate, whichever end comes first.
TEST_F(graphics_test, diagonal_halves_round_up) {
    struct tie_case {
        segment s;
        std::set<pixel> expected;
    };
    const tie_case cases[] = {
        {{0, 0, 2, 1}, {{0, 0}, {1, 1}, {2, 1}}},
        {{0, 0, 4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {{0, 1, 2, 0}, {{0, 1}, {1, 1}, {2, 0}}},
        {{0, 0, 1, 2}, {{0, 0}, {1, 1}, {1, 2}}},
        {{1, 0, 0, 2}, {{1, 0}, {1, 1}, {0, 2}}},
        {{0, 0, 3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{3, 0, 0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
    };
    for (const auto& [s, expected] : cases) {
        SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2);
        EXPECT_EQ(pixels_of(s), expected);
        EXPECT_EQ(pixels_of({s.x2, s.y2, s.x1, s.y1}), expected);
    }
}

// Any line inside the screen: one pixel per step of the major axis from end
// to end, each within half a pixel of the true line, the same either way.
TEST_F(graphics_test, diagonals_follow_the_true_line_in_both_directions) {
    setenv("HZPLOT_SCREEN", "201x201", 1);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int64_t> coordinate(0, 200);
    for (int n = 0; n < 300; ++n) {
        const segment s{coordinate(random), coordinate(random), coordinate(random),
                        coordinate(random)};
        SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2);
        const std::set<pixel> forward = pixels_of(s);
        EXPECT_EQ(pixels_of({s.x2, s.y2, s.x1, s.y1}), forward);
        EXPECT_TRUE(forward.count({s.x1, s.y1}) && forward.count({s.x2, s.y2}));

        const int64_t dx = s.x2 - s.x1;
        const int64_t dy = s.y2 - s.y1;
        const bool x_major = std::abs(dx) >= std::abs(dy);
        const int64_t span = std::max(std::abs(dx), std::abs(dy));
        EXPECT_EQ(forward.size(), static_cast<size_t>(span + 1));
        std::set<int64_t> majors;
        for (const auto& [x, y] : forward) {
            majors.insert(x_major ? x : y);
            // Distance along the minor axis from the true line, times the
            // major length: at most half a pixel.
            const int64_t off =
                x_major ? (y - s.y1) * dx - (x - s.x1) * dy : (x - s.x1) * dy - (y - s.y1) * dx;
            EXPECT_LE(2 * std::abs(off), span) << x << "," << y;
        }
        EXPECT_EQ(majors.size(), forward.size());
    }
}

TEST_F(graphics_test, clipping_keeps_exactly_the_visible_pixels) {
    // A 40 by 30 screen inside a 240 by 230 one, shifted by (100, 100): ends
    // reach up to 100 pixels past every edge and corner.
    std::vector<segment> lines = {
        {-50, 10, 90, 20},
        {20, -40, 25, 80},
        {-100, -100, 139, 129},
        {139, -100, -100, 129},
        {-3, -2, 5, 3},
        {35, 28, 60, 33},
        {-60, 29, 100, 29},
        {39, -90, 39, 120},
        {-90, -89, 50, 51},
        {-7, 15, 47, 16},
        {0, 0, 39, 29},
        {41, -1, -2, 31},
        // The first or last visible pixel is an exact half.
        {-1, 10, 1, 11},
        {-3, 5, 5, 9},
        {-1, 11, 1, 10},
        {-3, 9, 5, 5},
        {38, 10, 40, 11},
        {38, 11, 40, 10},
        {10, -1, 11, 1},
        {11, -1, 10, 1},
        {10, 28, 11, 30},
        {11, 28, 10, 30},
        {-5, 3, 45, 28},
        {45, 3, -5, 28},
    };
    std::mt19937 random(777);
    std::uniform_int_distribution<int64_t> coordinate(-100, 139);
    for (int n = 0; n < 200; ++n) {
        lines.push_back(
            {coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const segment s = lines[n];
        SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2);
        expect_clipped_matches_unclipped(40, 30, 100, 100, 240, 230,
                                         [s, n](int64_t sx, int64_t sy) {
                                             setcolor(static_cast<int16_t>(1 + n % 15));
                                             line(s.x1 + sx, s.y1 + sy, s.x2 + sx, s.y2 + sy);
                                         });
    }
}

// Stretching a line about a point on the screen keeps its pixels there: the
// pixels of a line with ends near the 64-bit limits must equal those of a
// short line of the same slope through the same point.
TEST_F(graphics_test, far_away_ends_draw_the_same_visible_pixels_quickly) {
    struct stretch_case {
        int64_t x0, y0, a, b;  // through (x0, y0), direction (a, b)
    };
    const stretch_case cases[] = {
        {0, 0, 2, 1},     {100, 50, 2, 1},   {320, 240, 3, -7},  {5, 470, 7, -3},
        {639, 0, -1, 1},  {10, 20, 1000, 1}, {300, 200, 1, 999}, {200, 100, 5, 2},
        {320, 240, 1, 0}, {320, 240, 0, 1},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [x0, y0, a, b] : cases) {
        SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " dir " << a << "," << b);
        const int64_t near_k = 2000;
        const std::set<pixel> expected =
            pixels_of({x0 - near_k * a, y0 - near_k * b, x0 + near_k * a, y0 + near_k * b});
        const int64_t biggest = std::max(std::abs(a), std::abs(b));
        for (const int64_t k : {int64_t{1'000'000'000'000}, (int64_max - 1000) / biggest}) {
            EXPECT_EQ(pixels_of({x0 - k * a, y0 - k * b, x0 + k * a, y0 + k * b}), expected) << k;
            // One end on the screen, the other far off.
            std::set<pixel> half;
            for (const pixel& p : expected) {
                if ((p.first - x0) * a + (p.second - y0) * b >= 0) half.insert(p);
            }
            EXPECT_EQ(pixels_of({x0, y0, x0 + k * a, y0 + k * b}), half) << k;
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(graphics_test, lines_between_64_bit_extremes) {
    std::set<pixel> diagonal;
    std::set<pixel> row;
    std::set<pixel> column;
    for (int i = 0; i < 480; ++i) diagonal.insert({i, i});
    for (int x = 0; x < 640; ++x) row.insert({x, 7});
    for (int y = 0; y < 480; ++y) column.insert({3, y});
    struct extreme_case {
        segment s;
        std::set<pixel> expected;
    };
    const extreme_case cases[] = {
        {{0, 0, int64_max, int64_min}, {{0, 0}}},
        {{int64_max, int64_min, 0, 0}, {{0, 0}}},
        {{int64_min, int64_min, int64_max, int64_max}, diagonal},
        {{int64_max, int64_max, int64_min, int64_min}, diagonal},
        {{int64_min, 7, int64_max, 7}, row},
        {{3, int64_max, 3, int64_min}, column},
        {{int64_min, int64_max, int64_max, int64_min}, {}},
        {{int64_min, int64_min, int64_min, int64_max}, {}},
        {{int64_max, int64_max, int64_max, int64_max}, {}},
    };
    for (const auto& [s, expected] : cases) {
        SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2);
        EXPECT_EQ(pixels_of(s), expected);
    }
}

TEST_F(graphics_test, lineto_draws_from_the_current_position_and_moves_it) {
    open_screen(40, 40);
    moveto(10, 10);
    line(30, 30, 30, 30);  // line leaves the position alone
    lineto(12, 10);
    lineto(12, 12);
    EXPECT_EQ(lit_pixels(),
              (std::set<pixel>{{30, 30}, {10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12}}));
}

}  // namespace
