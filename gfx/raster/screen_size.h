// HZPLOT_SCREEN: "WIDTHxHEIGHT", two decimal numbers from 1 to max_screen_side.
#pragma once

#include <optional>
#include <string_view>

namespace gfx {

constexpr int max_screen_side = 16384;

struct screen_size {
    int width = 640;
    int height = 480;
};

// nullopt unless text is exactly digits, 'x', digits, each side in range.
std::optional<screen_size> parse_screen_size(std::string_view text);

}  // namespace gfx
