// Pictures as RGB pixels, for comparing what two devices show: read from a PNG
// file, and compared with a tolerance for anti-aliased edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The PNG file at path as RGB (any colour type); width 0 when it cannot be read.
rgb_image read_png_rgb(const std::string& path);

// "" when both have the same size and every channel of every pixel differs by
// at most tolerance; otherwise what differs: the sizes, or the number of
// pixels beyond the tolerance and the first of them.
std::string image_difference(const rgb_image& actual, const rgb_image& expected, int tolerance = 0);

// Writes image as an RGB PNG file; false if it cannot be written.
bool write_png_rgb(const std::string& path, const rgb_image& image);

// Where actual and expected (of one size) differ: those pixels red, the
// others the expected image's, dimmed to a quarter, so the faults stand out.
rgb_image difference_image(const rgb_image& actual, const rgb_image& expected);
