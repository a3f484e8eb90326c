// The SVG device: when the plot is complete, the framebuffer is written as an
// SVG 1.1 drawing of the screen's size, a black rectangle with one path per
// colour, each path the horizontal runs of that colour's pixels as unit-high
// rectangles.
//
// The pixels, not the calls that drew them, are what is written: the runs are
// exact at scale 1 and crisp at any other, they cover lines clipped anywhere
// and text in the 8 by 8 font alike, and the file is bounded by the screen
// size however many lines the input makes. Writing streams colour by colour,
// so no more than a small buffer is held.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/image_file.h"

namespace gfx {
namespace {

// Text for the file, handed on in pieces of about flush_size bytes.
class svg_writer {
   public:
    explicit svg_writer(FILE* file) : file(file) {}

    void put(const char* text) { buffer += text; }
    void put(int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer.append(digits, end);
    }
    void put_colour(uint32_t rgb) {
        char text[8];
        std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
        buffer += text;
    }
    // Writes out the buffer once it is large, or always when forced.
    void flush(bool forced = false) {
        if (buffer.size() < flush_size && !forced) return;
        if (write_errno == 0 && !buffer.empty()) {
            errno = 0;
            if (std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
                write_errno = errno != 0 ? errno : EIO;
            }
        }
        buffer.clear();
    }

    int write_errno = 0;  // errno of the first failed write, 0 if none

   private:
    static constexpr size_t flush_size = 1 << 16;
    FILE* file;
    std::string buffer;
};

// One path with every run of pixels in colour, row by row.
void write_colour(svg_writer& out, const framebuffer& pixels, uint8_t colour) {
    out.put("<path fill=\"");
    out.put_colour(palette_rgb[colour]);
    out.put("\" d=\"");
    for (int y = 0; y < pixels.height; ++y) {
        bool row_started = false;
        for (int x = 0; x < pixels.width;) {
            if (pixels.at(x, y) != colour) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < pixels.width && pixels.at(end, y) == colour) ++end;
            if (!row_started) out.put("\n");
            row_started = true;
            out.put("M");
            out.put(x);
            out.put(" ");
            out.put(y);
            out.put("h");
            out.put(end - x);
            out.put("v1h-");
            out.put(end - x);
            out.put("z");
            x = end;
        }
        out.flush();
    }
    out.put("\"/>\n");
}

void write_drawing(svg_writer& out, const framebuffer& pixels) {
    bool used[16] = {};
    const int64_t count = int64_t{pixels.width} * pixels.height;
    for (int64_t i = 0; i < count; ++i) used[pixels.pixels[i] & 15] = true;

    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
    out.put("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
    out.put(pixels.width);
    out.put("\" height=\"");
    out.put(pixels.height);
    out.put("\" viewBox=\"0 0 ");
    out.put(pixels.width);
    out.put(" ");
    out.put(pixels.height);
    out.put("\" shape-rendering=\"crispEdges\">\n");
    out.put("<rect width=\"");
    out.put(pixels.width);
    out.put("\" height=\"");
    out.put(pixels.height);
    out.put("\" fill=\"");
    out.put_colour(palette_rgb[0]);
    out.put("\"/>\n");
    for (uint8_t colour = 1; colour < 16; ++colour) {
        if (used[colour]) write_colour(out, pixels, colour);
    }
    out.put("</svg>\n");
    out.flush(true);
}

std::string svg_of(FILE* file, const framebuffer& pixels) {
    svg_writer out(file);
    write_drawing(out, pixels);
    return out.write_errno != 0 ? std::strerror(out.write_errno) : "";
}

}  // namespace

std::unique_ptr<device> make_svg_device(std::string path) {
    return make_image_file_device(std::move(path), svg_of);
}

}  // namespace gfx
