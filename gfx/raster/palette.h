// HZPLOT_PALETTE: how the sixteen palette indices of the framebuffer look.
// The indices never change with it; devices expand them to colours through
// palette_rgb (graphics.h), which holds the palette chosen here.
#pragma once

#include <cstdint>

namespace gfx {

// "screen", the VGA colours on black, and "paper", for print on white.
extern const uint32_t (&screen_palette)[16];
extern const uint32_t (&paper_palette)[16];

// Makes palette_rgb the palette setting names (nullptr: "screen"); false,
// changing nothing, when it names none.
bool select_palette(const char* setting);

}  // namespace gfx
