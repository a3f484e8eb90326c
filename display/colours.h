// The palette indices the plot draws with.
#pragma once

#include <cstdint>

constexpr int16_t frame_colour = 14;     // border, ticks, labels and date stamp: yellow
constexpr int16_t time_colour = 14;      // horizons as picked, in two-way time: yellow
constexpr int16_t depth_colour = 11;     // horizons in depth along vertical rays: light cyan
constexpr int16_t migrated_colour = 12;  // horizons migrated to depth: light red
