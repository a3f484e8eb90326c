// Text in the 8 by 8 font, one cell per byte, clipped per pixel.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include "gfx/raster/font8x8.h"
#include "gfx/raster/state.h"

namespace gfx {
namespace {

using i128 = __int128;

constexpr int cell_size = 8;

i128 floor_div(i128 n, i128 d) {  // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Draws the cells of text with the first one's top left corner at (x, y).
// Only the cells that reach into the clip box are visited, so a position far
// outside costs nothing. Positions are widened to 128 bits so that x plus the
// width of the text cannot overflow.
void draw_text(int64_t x, int64_t y, const char* text, size_t length) {
    const clip_box clip = drawing_clip();
    if (clip.left > clip.right || length == 0) return;

    const i128 row_first = std::max<i128>(0, i128{clip.top} - y);
    const i128 row_last = std::min<i128>(cell_size - 1, i128{clip.bottom} - y);
    if (row_first > row_last) return;

    // Cell i covers x + 8 i .. x + 8 i + 7.
    const i128 cell_first = std::max<i128>(0, floor_div(i128{clip.left} - x, cell_size));
    const i128 cell_last =
        std::min<i128>(static_cast<i128>(length) - 1, floor_div(i128{clip.right} - x, cell_size));
    if (state.told != nullptr && cell_first <= cell_last) [[unlikely]] {
        // Within the screen or at most a cell beyond its top or left edge.
        state.told->text_drawn(static_cast<int>(x + cell_size * cell_first), static_cast<int>(y),
                               std::string_view(text + static_cast<size_t>(cell_first),
                                                static_cast<size_t>(cell_last - cell_first + 1)),
                               state.color);
    }

    for (i128 i = cell_first; i <= cell_last; ++i) {
        const uint8_t* glyph = font8x8[static_cast<unsigned char>(text[static_cast<size_t>(i)])];
        const i128 left = x + cell_size * i;
        const i128 column_first = std::max<i128>(0, clip.left - left);
        const i128 column_last = std::min<i128>(cell_size - 1, clip.right - left);
        if (column_first == 0 && column_last == cell_size - 1) {
            // The whole width of the cell is visible, so within 64 bits:
            // only its set bits are visited.
            const auto cell_left = static_cast<int64_t>(left);
            for (auto row = static_cast<int>(row_first); row <= static_cast<int>(row_last); ++row) {
                for (unsigned bits = glyph[row]; bits != 0; bits &= bits - 1) {
                    const int column = cell_size - 1 - std::countr_zero(bits);  // 0x80 is column 0
                    putpixel(cell_left + column, y + row);
                }
            }
            continue;
        }
        for (i128 row = row_first; row <= row_last; ++row) {
            const uint8_t bits = glyph[static_cast<size_t>(row)];
            for (i128 column = column_first; column <= column_last; ++column) {
                if ((bits & (0x80 >> column)) != 0) {
                    putpixel(static_cast<int64_t>(left + column), static_cast<int64_t>(y + row));
                }
            }
        }
    }
}

}  // namespace
}  // namespace gfx

void settextstyle(int16_t, int16_t, int16_t) {
    // DEFAULT_FONT, HORIZ_DIR, size 1 is the only style there is.
}

void outtext(const char* text) {
    using gfx::state;
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    gfx::draw_text(state.x, state.y, text, length);
    gfx::note_drawing();
    // Saturates at the largest x rather than wrapping.
    const __int128 advanced = __int128{state.x} + __int128{gfx::cell_size} * length;
    state.x =
        static_cast<int64_t>(std::min<__int128>(advanced, std::numeric_limits<int64_t>::max()));
}

void outtextxy(int64_t x, int64_t y, const char* text) {
    if (text == nullptr) return;
    gfx::draw_text(x, y, text, std::strlen(text));
    gfx::note_drawing();
}
