#include "gfx/raster/screen_size.h"

namespace gfx {
namespace {

// Reads one side from the front of text; nullopt unless it is 1 to
// max_screen_side written with at least one digit.
std::optional<int> take_side(std::string_view& text) {
    size_t used = 0;
    int value = 0;
    while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
        value = value * 10 + (text[used] - '0');
        if (value > max_screen_side) return std::nullopt;  // also keeps value from overflowing
        ++used;
    }
    if (used == 0 || value < 1) return std::nullopt;
    text.remove_prefix(used);
    return value;
}

}  // namespace

std::optional<screen_size> parse_screen_size(std::string_view text) {
    const std::optional<int> width = take_side(text);
    if (!width || text.empty() || text.front() != 'x') return std::nullopt;
    text.remove_prefix(1);
    const std::optional<int> height = take_side(text);
    if (!height || !text.empty()) return std::nullopt;
    return screen_size{*width, *height};
}

}  // namespace gfx
