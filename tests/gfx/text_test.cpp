// Text: glyph cells from the font table, advance, and per-pixel clipping.
#include <limits>
#include <string>

#include "gfx/raster/font8x8.h"
#include "gfx_test_support.h"

namespace {

constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64_min = std::numeric_limits<int64_t>::min();

// The pixels glyph c sets with its cell's top left corner at (x, y).
std::set<pixel> glyph_pixels(unsigned char c, int64_t x, int64_t y) {
    std::set<pixel> ink;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            // The high bit of a row's byte is the leftmost pixel: 0x81 would set columns 0 and 7.
            if (font8x8[c][row] & (0x80 >> column)) ink.insert({x + column, y + row});
        }
    }
    return ink;
}

std::set<pixel> text_pixels(const std::string& text, int64_t x, int64_t y) {
    std::set<pixel> ink;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes above 127 from becoming negative indices into the font table. Cells
        // are 8 pixels apart, so text at x = 10 has its second glyph at 18.
        const std::set<pixel> cell =
            glyph_pixels(static_cast<unsigned char>(text[i]), x + 8 * static_cast<int64_t>(i), y);
        ink.insert(cell.begin(), cell.end());
    }
    return ink;
}

// Stands for the screen's clipping: the expected pixels are first worked out without limits, then
// cut to columns 0 to width - 1 and rows 0 to height - 1.
std::set<pixel> inside(const std::set<pixel>& all, int width, int height) {
    std::set<pixel> kept;
    for (const pixel& p : all) {
        if (p.first >= 0 && p.first < width && p.second >= 0 && p.second < height) kept.insert(p);
    }
    return kept;
}

// Every byte value but NUL, 32 to a line, each cell drawn from the font table
// in the current colour.
TEST_F(graphics_test, every_byte_draws_its_font_cell) {
    open_screen(640, 480);
    setcolor(12);
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    std::set<pixel> expected;
    for (size_t start = 0; start < all.size(); start += 32) {
        const std::string part = all.substr(start, 32);
        const auto y = static_cast<int64_t>(10 * (start / 32));
        outtextxy(3, y, part.c_str());
        const std::set<pixel> ink = text_pixels(part, 3, y);
        expected.insert(ink.begin(), ink.end());
    }
    EXPECT_EQ(lit_pixels(), expected);
    // lit_pixels is compared by position alone, so the colour is checked separately.
    for (const pixel& p : expected) {
        ASSERT_EQ(graph_framebuffer().at(static_cast<int>(p.first), static_cast<int>(p.second)),
                  12);
    }
}

TEST_F(graphics_test, text_leaves_the_background_alone) {
    open_screen(32, 8);
    setcolor(3);
    // Fills the screen with colour 3 first; a glyph that also painted the unset pixels of its cell
    // would show up as another value.
    for (int y = 0; y < 8; ++y) line(0, y, 31, y);
    setcolor(14);
    outtextxy(4, 0, "W#");
    const std::set<pixel> ink = text_pixels("W#", 4, 0);
    const framebuffer fb = graph_framebuffer();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            EXPECT_EQ(fb.at(x, y), ink.count({x, y}) ? 14 : 3) << x << "," << y;
        }
    }
}

// "AB" moves the position from 10 to 26 and "C" to 34. "E" must then start at 34, not after the
// "D" at 50, so the three outtext calls together look like one "ABCE".
TEST_F(graphics_test, outtext_advances_and_outtextxy_does_not) {
    open_screen(100, 40);
    moveto(10, 20);
    outtext("AB");
    outtext("C");
    outtextxy(50, 0, "D");
    outtext("E");
    std::set<pixel> expected = text_pixels("ABCE", 10, 20);
    const std::set<pixel> d = text_pixels("D", 50, 0);
    expected.insert(d.begin(), d.end());
    EXPECT_EQ(lit_pixels(), expected);
}

// A glyph partly off the screen shows exactly its visible part.
TEST_F(graphics_test, text_is_clipped_per_pixel_at_every_edge) {
    // At 639 one column of the "M" is left and at -7 its last one; at -8 the "M" is gone but the
    // "W" starts at column 0. With x = 640, y = -8 or y = 480 nothing is left.
    const std::pair<int64_t, int64_t> positions[] = {
        {639, 16}, {-7, 16}, {-1, 0},   {100, -7}, {100, 479}, {636, 476},
        {-5, -5},  {-8, 16}, {640, 16}, {100, -8}, {100, 480},
    };
    for (const auto& [x, y] : positions) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        open_screen(640, 480);
        outtextxy(x, y, "MW");
        EXPECT_EQ(lit_pixels(), inside(text_pixels("MW", x, y), 640, 480));
    }
    // The label at the right edge shows just its first column.
    open_screen(640, 480);
    outtextxy(639, 16, "M");
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(graph_framebuffer().at(639, 16 + row) != 0, (font8x8['M'][row] & 0x80) != 0);
    }
}

TEST_F(graphics_test, text_far_outside_costs_nothing_and_cannot_overflow) {
    open_screen(640, 480);
    const std::string long_text(100000, 'H');
    // From these starts a plain x + 8 * i or y + row can pass the range of int64_t. At int64_max -
    // 7 the first cell just fits, its last column being int64_max.
    const std::pair<int64_t, int64_t> positions[] = {
        {int64_min, 0}, {int64_max, 0}, {int64_max - 7, 0},
        {0, int64_max}, {0, int64_min}, {int64_max, int64_max},
    };
    for (const auto& [x, y] : positions) {
        outtextxy(x, y, long_text.c_str());
        moveto(x, y);
        outtext(long_text.c_str());
    }
    EXPECT_EQ(lit_pixels(), std::set<pixel>{});

    // Text that starts far to the left comes into view in its 1000th cell.
    const std::string tail = "X0123456789";
    const std::string text = std::string(999, 'X') + tail;
    // The text starts at -7996, so cell 999 (counting from 0) starts at -7996 + 7992 = -4 and
    // shows its right half. The 999 cells before it end at column -5, so only the tail is
    // expected.
    outtextxy(-8 * 1000 + 4, 30, text.c_str());
    EXPECT_EQ(lit_pixels(), inside(text_pixels(tail, -4, 30), 640, 480));
}

TEST_F(graphics_test, outtext_advance_saturates_at_the_largest_x) {
    open_screen(640, 480);
    // "AB" is 16 wide but only 8 remain before the largest x, so the position must stop there. Had
    // it wrapped to a negative x, the line below would come from the left and miss most of the
    // row.
    moveto(int64_max - 8, 5);
    outtext("AB");
    setcolor(2);
    lineto(0, 5);  // from x = int64_max: the whole row
    std::set<pixel> row;
    for (int x = 0; x < 640; ++x) row.insert({x, 5});
    EXPECT_EQ(lit_pixels(), row);
}

}  // namespace
