// The seam between the drawing code and whatever shows or saves the pixels.
// initgraph chooses one device and keeps it until closegraph. An operation
// that can fail returns a result (core/result.h) whose message is for people.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "gfx/graphics.h"

namespace gfx {

struct device {
    virtual ~device() = default;

    // Called once the framebuffer exists. On failure initgraph fails with
    // grInvalidDriver, and grapherrormsg gives the message as its text.
    virtual result open(const framebuffer&) { return success(); }

    // The pixels may have changed: a device that shows them brings its view
    // up to date. Called while drawing goes on (see present_if_due), before
    // complete and before wait.
    virtual void present(const framebuffer&) {}

    // The plot is finished: an image device writes its file.
    virtual result complete(const framebuffer&) { return success(); }

    // Returns when the user has answered: one character read from standard
    // input, or the device's own window asking to end. A failure when the
    // device failed while it waited (its window lost).
    virtual result wait() {
        std::getchar();
        return success();
    }

    // Releases what open took. The framebuffer is still valid while it runs.
    virtual void close() {}

    // The file the device writes, empty when it writes none.
    virtual std::string output_path() const { return {}; }

    // Whether the device wants to be told what is drawn (line_drawn and
    // text_drawn), besides reading the framebuffer; asked once, after open.
    // Devices that do not are spared the cost of telling.
    virtual bool wants_drawing() const { return false; }

    // A line as drawn in colour (a palette index): its first and last
    // visible pixels, (x1, y1) the end nearer the line's first point; both
    // inside the screen, possibly the same pixel. changes is false when the
    // line left every pixel as it was.
    virtual void line_drawn(int, int, int, int, uint8_t, bool) {}

    // Text as drawn in colour: the cells that reach into the clip box, the
    // first with its top left corner at (x, y), each 8 pixels right of the
    // one before. Parts of cells outside the screen are not shown.
    virtual void text_drawn(int, int, std::string_view, uint8_t) {}

    // Whether the device looks at the pixels, or at the lines, while they
    // are drawn (a window, a file of the drawing's own lines); if not, it
    // needs only the finished pixels, and lines of one colour may be drawn
    // in any order.
    virtual bool watches_drawing() const { return true; }

    // Whether the device makes anything of the pixels; if not, the plot's
    // lines need not be drawn at all.
    virtual bool wants_pixels() const { return true; }
};

std::unique_ptr<device> make_png_device(std::string path);
std::unique_ptr<device> make_memory_device();
std::unique_ptr<device> make_null_device();

// The drawing as vectors, written by complete to path: a PDF, an SVG 1.1 or
// an Encapsulated PostScript file of one point a pixel.
enum class vector_format { pdf, svg, eps };
std::unique_ptr<device> make_vector_device(vector_format format, std::string path);

// A window titled "hzplot - SOURCE" that shows the framebuffer; the title
// adds the readout under the pointer (graph_set_readout), and s saves the
// picture as image_name_for(SOURCE). In a program built without SDL2 its open
// fails, saying so.
std::unique_ptr<device> make_window_device(const std::string& source);

// Writes bytes as the image file at path, as every image device writes its
// file: under a temporary name beside it, renamed to path once whole, a file
// replaced keeping its permission bits, one the user may not write refused;
// a device or a pipe written in place; "-" standard output. For a figure
// drawn beside the framebuffer (graph_draw_in_memory_for). A PNG given a dpi
// states it in a pHYs chunk after its header (in pixels per metre, 11811 at
// 300 dpi), so that a word processor places it at its size; without one its
// bytes are written as they are. A failure says "cannot write the image
// "PATH": REASON".
result write_image_file(const std::string& path, std::string_view bytes, int dpi = 0);
// The same for a file too large to hold whole: write puts its bytes into the
// open file as they are made and returns "" or why it failed.
result write_image_file_with(const std::string& path,
                             const std::function<std::string(FILE* file)>& write);

// The image file name for a source name: directories and the last extension
// removed, extension added; "hzplot" and extension when nothing is left.
// Public because the window saves its picture (the s key) under the name auto
// would give it.
std::string image_name_for(const std::string& source, const std::string& extension = ".png");

// The device named by an HZPLOT_DEVICE value (nullptr: unset), or nullptr
// when the name is not known. "none" is handled by detectgraph, not here.
// Unset or "auto" means the window where DISPLAY or WAYLAND_DISPLAY names a
// display and the window opens, otherwise the PNG file named for the source
// (directories and the last extension removed, ".png" added; "hzplot.png"
// when nothing is left); the choice is made when initgraph opens the device.
std::unique_ptr<device> choose_device(const char* setting, const std::string& source);

}  // namespace gfx
