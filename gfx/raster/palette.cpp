// The palettes HZPLOT_PALETTE chooses from, and the one in use.
#include "gfx/raster/palette.h"

#include <algorithm>
#include <cstring>

#include "core/run_reset.h"

namespace gfx {
namespace {

// The sixteen colours of the VGA text palette.
constexpr uint32_t screen_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// For print: white paper; yellow (frame, labels, time) near-black; light cyan
// (unmigrated depth) and light red (migrated depth) the colour-blind-safe
// blue and vermillion of Okabe and Ito; light colours darkened, greys swapped,
// so that every entry reads on white.
constexpr uint32_t paper_colours[16] = {
    0xFFFFFF, 0x0000AA, 0x007A33, 0x007F7F, 0xAA0000, 0x8B008B, 0x8B4513, 0x555555,
    0x808080, 0x3366CC, 0x009E73, 0x0072B2, 0xD55E00, 0xCC79A7, 0x1A1A1A, 0x000000,
};

uint32_t current[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
RUN_VARIABLE(current)

}  // namespace

bool select_palette(const char* setting) {
    const uint32_t* chosen = nullptr;
    if (setting == nullptr || std::strcmp(setting, "screen") == 0) {
        chosen = screen_colours;
    } else if (std::strcmp(setting, "paper") == 0) {
        chosen = paper_colours;
    } else {
        return false;
    }
    std::copy(chosen, chosen + 16, current);
    return true;
}

}  // namespace gfx

const uint32_t (&palette_rgb)[16] = gfx::current;
