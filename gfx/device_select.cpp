// From HZPLOT_DEVICE to a device.
#include <cstring>

#include "gfx/device.h"

namespace gfx {

std::string image_name_for(const std::string& source) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // source.
    std::string stem = source.substr(source.find_last_of('/') + 1);
    if (stem == "." || stem == "..") stem.clear();
    const size_t dot = stem.find_last_of('.');
    // Only the last extension goes: "a/line.2.dat" becomes "line.2.png".
    if (dot != std::string::npos && dot > 0) stem.erase(dot);  // ".hidden" keeps its name
    return stem.empty() ? "hzplot.png" : stem + ".png";
}

std::unique_ptr<device> make_auto_device(const std::string& source) {
    return make_png_device(image_name_for(source));
}

std::unique_ptr<device> choose_device(const char* setting, const std::string& source) {
    if (setting == nullptr || std::strcmp(setting, "auto") == 0) return make_auto_device(source);
    if (std::strcmp(setting, "memory") == 0) return make_memory_device();
    constexpr char png_prefix[] = "png:";
    // sizeof counts the terminating null, so this is 5 - 1 = 4, the index where the path starts.
    constexpr size_t png_prefix_length = sizeof png_prefix - 1;
    // A bare "png:" has no path after it and falls through to nullptr, as an unknown name does.
    if (std::strncmp(setting, png_prefix, png_prefix_length) == 0 &&
        setting[png_prefix_length] != '\0') {
        return make_png_device(setting + png_prefix_length);
    }
    return nullptr;
}

}  // namespace gfx
