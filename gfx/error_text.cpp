// grapherrormsg: a text for every result code.
#include <string>

#include "core/escaped.h"
#include "gfx/raster/state.h"

using gfx::state;

namespace {

// Appends the requested device in escaped form: a setting of "foo" gives "Invalid device driver
// file (foo)". With no setting the name is "auto", because start_result stores that.
std::string with_device_name(const char* text) {
    if (!state.device_name) return text;  // no initgraph yet
    return std::string(text) + " (" + escaped(*state.device_name) + ")";
}

// Besides the code, this reads the reasons that start_result clears and check_settings or
// open_graphics fill in, so the answer depends on the latest attempt.
std::string text_for(int16_t code) {
    switch (code) {
        case grOk:
            return "No error";
        case grNoInitGraph:
            return "Graphics not initialized (use 'initgraph')";
        case grNotDetected:
            return "Graphics hardware not detected";
        case grFileNotFound:
            return with_device_name("Device driver file not found");
        case grInvalidDriver:
            // The device's own reason, such as why no window could be opened.
            if (!state.open_error.empty()) return state.open_error;
            return with_device_name("Invalid device driver file");
        case grNoLoadMem:
            return "Not enough memory to load driver";
        case grInvalidMode:
            // At most one of the two reasons is set, since check_settings returns at its first
            // failure; the order of these tests therefore does not matter.
            if (state.bad_palette) {
                return "Invalid palette \"" + escaped(*state.bad_palette) +
                       "\" in HZPLOT_PALETTE (expected screen or paper)";
            }
            if (state.bad_screen) {
                return "Invalid screen size \"" + escaped(*state.bad_screen) +
                       "\" in HZPLOT_SCREEN (expected WIDTHxHEIGHT, each 1 to 16384, such as "
                       "640x480)";
            }
            return "Invalid graphics mode for selected driver";
        case grError:
            return "Graphics error";
        case grInvalidVersion:
            return "Invalid File Version Number";
        // A code without a case keeps its number: -7 gives "Graphics error (-7)".
        default:
            return "Graphics error (" + std::to_string(code) + ")";
    }
}

}  // namespace

const char* grapherrormsg(int16_t code) {
    // Each text is kept apart, so an earlier pointer survives later calls.
    auto found = state.messages.find(code);
    // The text is built on the first request for a code and then reused, until start_result
    // empties the map and ends the life of the pointers.
    if (found == state.messages.end()) found = state.messages.emplace(code, text_for(code)).first;
    return found->second.c_str();
}
