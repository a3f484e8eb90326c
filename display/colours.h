// The palette indices the plot draws with.
#pragma once

#include <cstdint>

#include "core/representation.h"

constexpr int16_t frame_colour = 14;     // border, ticks, labels and date stamp: yellow
constexpr int16_t time_colour = 14;      // horizons as picked, in two-way time: yellow
constexpr int16_t depth_colour = 11;     // horizons in depth along vertical rays: light cyan
constexpr int16_t migrated_colour = 12;  // horizons migrated to depth: light red

// The colour a representation's horizons are drawn in.
constexpr int16_t colour_of(representation which) {
    return which == representation::migrated     ? migrated_colour
           : which == representation::unmigrated ? depth_colour
                                                 : time_colour;
}
