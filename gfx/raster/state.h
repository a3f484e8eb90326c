// The module state behind the free functions of graphics.h: one instance,
// defined in framebuffer.cpp.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/graphics.h"

namespace gfx {

// The rectangle drawing may touch, both corners included: the viewport when
// clipping is on, always within the screen. Empty (left > right) while closed.
struct clip_box {
    int64_t left, top, right, bottom;
};

// A file no image may be written over, as graph_protect_file was told of it.
struct protected_file {
    std::string path;  // as given, for messages
    std::string what;  // what it is: "horizon file", "listing"
    dev_t device;
    ino_t inode;
};

// Cache-line aligned, so that drawing (which writes its counters and current
// position on every call) shares no line with the run state that threads
// converting segments read meanwhile (bench/run.sh: -m on 15 threads, the
// drawing took seven times as long while it did).
struct alignas(64) graph_state {
    int width = 0;                            // screen width in pixels, 0 while closed
    int height = 0;                           // screen height in pixels, 0 while closed
    std::vector<uint8_t> pixels;              // palette indices, row by row
    viewporttype view{0, 0, 0, 0, 1};         // drawing is clipped to it while view.clip is set
    clip_box clip{0, 0, -1, -1};              // drawing_clip(), kept up to date by update_clip
    uint8_t color = 15;                       // palette index for lines and text
    int64_t x = 0;                            // current position, x
    int64_t y = 0;                            // current position, y
    int16_t result = grOk;                    // result of the last initgraph, for graphresult
    std::map<int16_t, std::string> messages;  // grapherrormsg texts, kept until the next initgraph
    std::optional<std::string> device_name;   // HZPLOT_DEVICE as the last initgraph saw it
    std::optional<std::string> bad_screen;    // HZPLOT_SCREEN value the last initgraph rejected
    std::optional<std::string> bad_palette;   // HZPLOT_PALETTE value the last initgraph rejected
    std::string source;                       // the name given to graph_set_source
    std::vector<protected_file> protected_files;  // given to graph_protect_file
    std::unique_ptr<device> active;  // the device chosen by initgraph, null while closed
    device* told = nullptr;          // active, if it wants_drawing; else null
    std::string output_path;         // the image file of that device, empty if none
    std::string open_error;          // why the last initgraph's device did not open
    uint32_t drawing_calls = 0;      // drawing calls since the clock was last read
    std::chrono::steady_clock::time_point next_present;  // when the view is due for an update
    // The clock present_if_due reads: steady_clock::now, or a test's own.
    std::chrono::steady_clock::time_point (*clock)() = std::chrono::steady_clock::now;
    std::optional<graph_readout> readout;  // given to graph_set_readout, for the window's title
    void (*note)(const char*) = nullptr;   // given to graph_set_note
};

extern graph_state state;

// Tells the user text through the note function, if there is one.
inline void note(const std::string& text) {
    if (state.note != nullptr) state.note(text.c_str());
}

// Derives state.clip from the screen size and the viewport; called whenever
// either changes.
void update_clip();

inline clip_box drawing_clip() { return state.clip; }

// The palette index at (x, y), which must lie inside the screen.
inline uint8_t pixel(int64_t x, int64_t y) {
    return state
        .pixels[static_cast<size_t>(y) * static_cast<size_t>(state.width) + static_cast<size_t>(x)];
}

// Sets one pixel in the current colour; (x, y) must lie inside drawing_clip().
// An atomic store, which costs a plain one, so that threads drawing in one
// colour at the same time (line_shared) may meet at a pixel.
inline void putpixel(int64_t x, int64_t y) {
    std::atomic_ref<uint8_t>(
        state.pixels[static_cast<size_t>(y) * static_cast<size_t>(state.width) +
                     static_cast<size_t>(x)])
        .store(state.color, std::memory_order_relaxed);
}

// Drawing calls between looks at the clock: few enough that a screen's worth
// of lines between looks takes a few milliseconds at most.
constexpr uint32_t drawing_calls_per_look = 256;

// Lets the device show the drawing in progress once the time has come.
void present_if_due();

// Every drawing call counts itself here, at the cost of one increment.
inline void note_drawing() {
    if (++state.drawing_calls >= drawing_calls_per_look) present_if_due();
}

}  // namespace gfx
