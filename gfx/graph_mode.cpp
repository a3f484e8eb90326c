// Entering and leaving graphics mode, and what it means for the device.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "core/run_reset.h"
#include "gfx/devices/image_file.h"
#include "gfx/raster/palette.h"
#include "gfx/raster/screen_size.h"
#include "gfx/raster/state.h"

using gfx::state;

int64_t stamp_epoch = -1;
RUN_VARIABLE(stamp_epoch)

namespace {

// The values given by graph_set_setting, by graph_setting; empty: the variable's.
std::optional<std::string> given_settings[3];
RUN_VARIABLE(given_settings)

// The value of a setting: the one given, or else its variable's.
const char* setting_value(graph_setting which) {
    // Indexed by the enumerator's value, so the order must match graph_setting: device, screen,
    // palette. given_settings uses the same index.
    static const char* const variables[] = {"HZPLOT_DEVICE", "HZPLOT_SCREEN", "HZPLOT_PALETTE"};
    const auto index = static_cast<size_t>(which);
    // An empty string counts as given and hides the variable; the pointer lasts until the setting
    // is next changed.
    if (given_settings[index]) return given_settings[index]->c_str();
    return std::getenv(variables[index]);
}

void release_framebuffer() {
    // Swapping with an empty temporary frees the memory, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(state.pixels);
    state.width = 0;
    state.height = 0;
    state.view = viewporttype{0, 0, 0, 0, 1};
    state.readout.reset();
    gfx::update_clip();
}

// Forgets what the last initgraph or check said of the settings.
void start_result() {
    // Cached texts must go along with the reasons below, or grapherrormsg would repeat the value
    // that an earlier attempt rejected.
    state.messages.clear();
    state.bad_screen.reset();
    state.bad_palette.reset();
    state.output_path.clear();
    state.open_error.clear();
    const char* setting = setting_value(graph_setting::device);
    state.device_name = setting != nullptr ? setting : "auto";
}

// The device, screen size and palette of the settings in force, checked:
// grOk, or the code initgraph fails with, its reason kept for grapherrormsg.
int16_t check_settings(std::unique_ptr<gfx::device>& chosen, gfx::screen_size& size) {
    int16_t driver = 0;
    int16_t mode = 0;
    detectgraph(&driver, &mode);
    // "none" stops here, so choose_device is not asked about it.
    if (driver == grNotDetected) return grNotDetected;

    chosen = gfx::choose_device(setting_value(graph_setting::device), state.source);
    if (!chosen) return grFileNotFound;

    // Without a setting, size keeps the default it was constructed with.
    if (const char* screen = setting_value(graph_setting::screen)) {
        const std::optional<gfx::screen_size> parsed = gfx::parse_screen_size(screen);
        if (!parsed) {
            state.bad_screen = screen;
            return grInvalidMode;
        }
        size = *parsed;
    }
    const char* palette = setting_value(graph_setting::palette);
    if (!gfx::select_palette(palette)) {
        state.bad_palette = palette;
        return grInvalidMode;
    }
    return grOk;
}

// Everything initgraph does except the bookkeeping of its result.
int16_t open_graphics() {
    // The device stays in this local until it has opened, so every failing return destroys it and
    // leaves state.active null.
    std::unique_ptr<gfx::device> chosen;
    gfx::screen_size size;
    if (const int16_t checked = check_settings(chosen, size); checked != grOk) return checked;

    try {
        // One byte a pixel, all colour 0: 640x480 takes 307200 bytes.
        state.pixels.assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0);
    } catch (const std::bad_alloc&) {
        // Nothing needs undoing: width and height are still 0 from the closegraph that initgraph
        // ran first.
        return grNoLoadMem;
    }
    state.width = size.width;
    state.height = size.height;
    // The edges are inclusive, so 640x480 gives right 639 and bottom 479. The largest side, 16384,
    // still fits in int16_t.
    state.view = viewporttype{0, 0, static_cast<int16_t>(size.width - 1),
                              static_cast<int16_t>(size.height - 1), 1};
    gfx::update_clip();
    state.color = 15;
    state.x = 0;
    state.y = 0;

    // The pixels and size must be in place by now, because open receives the framebuffer. On
    // failure the message is kept for grapherrormsg and the buffer is released again.
    if (result opened = chosen->open(graph_framebuffer()); !opened.ok()) {
        state.open_error = std::move(opened.message);
        release_framebuffer();
        return grInvalidDriver;
    }
    // Read before the move below, which leaves chosen null.
    state.output_path = chosen->output_path();
    state.active = std::move(chosen);
    gfx::update_clip();
    // A second, non-owning pointer to the active device, null when that device does not ask for
    // drawing calls. It must not outlive state.active.
    state.told = state.active->wants_drawing() ? state.active.get() : nullptr;
    state.drawing_calls = 0;
    state.next_present = {};  // the first look at the clock shows what is drawn by then
    return grOk;
}

}  // namespace

// Either pointer may be null. For "none", which must match exactly, *mode is left untouched.
void detectgraph(int16_t* driver, int16_t* mode) {
    const char* setting = setting_value(graph_setting::device);
    const bool none = setting != nullptr && std::strcmp(setting, "none") == 0;
    if (driver != nullptr) *driver = none ? int16_t{grNotDetected} : VGA;
    if (mode != nullptr && !none) *mode = VGAHI;
}

// Closes any open device first, so it can be called again without closegraph. The incoming values
// of *driver and *mode are not read. After a bad screen size *driver holds -10 and *mode is
// unchanged.
void initgraph(int16_t* driver, int16_t* mode, const char*) {
    closegraph();
    start_result();

    state.result = open_graphics();
    // On failure the driver receives the error code too, for callers that test it.
    if (driver != nullptr) *driver = state.result == grOk ? VGA : state.result;
    if (mode != nullptr && state.result == grOk) *mode = VGAHI;
}

// Goes through the same check_settings as initgraph, but drops the device unopened and returns the
// code directly, leaving state.result alone. It does clear the earlier reasons, texts and output
// path.
int16_t graph_check_settings() {
    start_result();
    std::unique_ptr<gfx::device> chosen;
    gfx::screen_size size;
    const int16_t checked = check_settings(chosen, size);
    if (checked != grOk) return checked;
    const std::string path = chosen->output_path();
    // An empty path means the device writes no named file, so there is no conflict to look for.
    if (path.empty()) return grOk;
    state.open_error = gfx::protected_file_conflict(path);
    return state.open_error.empty() ? grOk : grInvalidDriver;
}

int16_t graphresult() {
    const int16_t result = state.result;
    // Reading consumes the code: a second call returns grOk, so a caller that needs it twice must
    // keep it.
    state.result = grOk;
    return result;
}

void closegraph() {
    if (state.active) {
        // Cleared before the device is destroyed, so no drawing call can reach it through a
        // dangling pointer.
        state.told = nullptr;
        state.active->close();
        state.active.reset();
    }
    // Runs without a device too, which makes repeated calls harmless. The output path is kept, so
    // graph_output_path still answers after closing.
    release_framebuffer();
}

result graph_complete() {
    if (!state.active) return failure("graphics not initialized");
    const framebuffer pixels = graph_framebuffer();
    // The device is shown the final pixels before it completes; it stays active until closegraph.
    state.active->present(pixels);
    return state.active->complete(pixels);
}

const char* graph_output_path() {
    return state.output_path.empty() ? nullptr : state.output_path.c_str();
}

// False without an active device, while graph_pixels_wanted below is true in that case.
bool graph_lines_in_any_order() { return state.active && !state.active->watches_drawing(); }

bool graph_pixels_wanted() { return !state.active || state.active->wants_pixels(); }

result graph_wait_for_user() {
    if (!state.active) {
        std::getchar();
        return success();
    }
    // Brings the display up to date before blocking, so the user does not wait in front of an
    // older picture.
    state.active->present(graph_framebuffer());
    return state.active->wait();
}

void graph_set_source(const char* name) { state.source = name != nullptr ? name : ""; }

void graph_set_note(void (*note)(const char* text)) { state.note = note; }

void graph_set_readout(const graph_readout& readout) { state.readout = readout; }

// The value is copied, so the caller's buffer may go away. Null and "" differ: null returns to the
// variable, "" is itself a given value.
void graph_set_setting(graph_setting which, const char* value) {
    auto& given = given_settings[static_cast<size_t>(which)];
    if (value != nullptr) {
        given = value;
    } else {
        given.reset();
    }
}

const char* graph_setting_value(graph_setting which) { return setting_value(which); }

// value must not be null, as strcmp reads it. The device case builds a device just to see whether
// one results, then drops it unopened.
bool graph_setting_valid(graph_setting which, const char* value) {
    switch (which) {
        case graph_setting::device:
            return std::strcmp(value, "none") == 0 || gfx::choose_device(value, "") != nullptr;
        case graph_setting::screen:
            return gfx::parse_screen_size(value).has_value();
        case graph_setting::palette:
            // The names are compared here without calling select_palette, so a new palette name
            // has to be added here as well.
            return std::strcmp(value, "screen") == 0 || std::strcmp(value, "paper") == 0;
    }
    // Reached only by a value outside the enumeration.
    return false;
}
