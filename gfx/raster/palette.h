// HZPLOT_PALETTE: how the sixteen palette indices of the framebuffer look.
// The indices never change with it; devices expand them to colours through
// palette_rgb (graphics.h), which holds the palette chosen here.
#pragma once

#include <cstdint>

namespace gfx {

// Makes palette_rgb the palette setting names: "screen", the VGA colours on
// black (also for nullptr), or "paper", for print on white; false,
// changing nothing, when it names none.
bool select_palette(const char* setting);

}  // namespace gfx
