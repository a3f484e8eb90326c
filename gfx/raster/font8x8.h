// The 8 by 8 bitmap font: one glyph for every byte value. Row 0 is the top
// row; in each row byte, bit 7 is the leftmost pixel.
#pragma once

#include <cstdint>

extern const uint8_t font8x8[256][8];
