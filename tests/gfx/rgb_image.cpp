/*
 * Moves pictures between PNG files and pixels packed as 0xRRGGBB, and tells how two pictures
 * differ. Files pass through libpng's simplified interface as three bytes per pixel, which are
 * packed after reading and unpacked before writing. A failed read gives an empty image, which a
 * comparison with a real picture reports as a difference in size. Sizes must be known to be equal
 * before the difference picture is made, since it walks both pixel arrays with one index.
 */
#include "rgb_image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

rgb_image read_png_rgb(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
    // Asks libpng to convert to 8-bit RGB. It must come before PNG_IMAGE_SIZE, which works from
    // the format: a 33x7 image needs 3 * 33 * 7 = 693 bytes.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    rgb_image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] =
            uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    }
    return image;
}

std::string image_difference(const rgb_image& actual, const rgb_image& expected, int tolerance) {
    std::ostringstream text;
    // Checked first because the loop below uses actual's bounds to index both images.
    if (actual.width != expected.width || actual.height != expected.height) {
        text << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
             << "x" << expected.height;
        return text.str();
    }
    const auto channel_gap = [](uint32_t a, uint32_t b, int shift) {
        // Subtracts as int, since unsigned channels would wrap: 0x10 against 0x12 gives 2.
        return std::abs(static_cast<int>((a >> shift) & 255) -
                        static_cast<int>((b >> shift) & 255));
    };
    size_t count = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const uint32_t a = actual.at(x, y);
            const uint32_t e = expected.at(x, y);
            if (channel_gap(a, e, 16) <= tolerance && channel_gap(a, e, 8) <= tolerance &&
                channel_gap(a, e, 0) <= tolerance) {
                continue;
            }
            // Every differing pixel is counted, but only the first in row order is described; the
            // count goes in front at the end, when it is known.
            if (count++ == 0) {
                char first[96];
                std::snprintf(first, sizeof first, "first at (%d, %d): #%06X, expected #%06X", x, y,
                              a, e);
                text << first;
            }
        }
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, " + text.str();
}

bool write_png_rgb(const std::string& path, const rgb_image& image) {
    // image.pixels must hold width * height entries, because libpng reads as many as the
    // dimensions set below call for.
    std::vector<uint8_t> bytes(3 * image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        bytes[3 * i] = static_cast<uint8_t>(image.pixels[i] >> 16);
        bytes[3 * i + 1] = static_cast<uint8_t>(image.pixels[i] >> 8);
        bytes[3 * i + 2] = static_cast<uint8_t>(image.pixels[i]);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

rgb_image difference_image(const rgb_image& actual, const rgb_image& expected) {
    rgb_image difference = expected;
    for (size_t i = 0; i < difference.pixels.size(); ++i) {
        const uint32_t e = expected.pixels[i];
        // The shift pushes the low two bits of a channel into the one below, and the mask removes
        // them: 0xFF8040 becomes 0x3FE010, then 0x3F2010.
        difference.pixels[i] =
            actual.pixels[i] != e ? 0xFF0000 : (e >> 2) & 0x3F3F3F;  // each channel / 4
    }
    return difference;
}
