// From HZPLOT_DEVICE to a device.
#include <cstdlib>
#include <cstring>

#include "gfx/device.h"
#include "gfx/devices/image_file.h"
#include "gfx/raster/state.h"
#include "gfx/x11/x_probe.h"

namespace gfx {

namespace {

// The file a run writes its own figure to, from graph_draw_in_memory_for;
// empty: HZPLOT_DEVICE chooses the device.
std::string own_figure_path;

// The framebuffer alone, for a run that writes its own figure to path.
struct memory_beside_file final : device {
    explicit memory_beside_file(std::string path) : path(std::move(path)) {}
    result open(const framebuffer&) override {
        std::string conflict = protected_file_conflict(path);
        return conflict.empty() ? success() : failure(std::move(conflict));
    }
    bool watches_drawing() const override { return false; }
    std::string path;
};

}  // namespace

std::string image_name_for(const std::string& source) {
    std::string stem = source.substr(source.find_last_of('/') + 1);
    if (stem == "." || stem == "..") stem.clear();
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);  // ".hidden" keeps its name
    return stem.empty() ? "hzplot.png" : stem + ".png";
}

namespace {

// Whether the environment names a display: DISPLAY or WAYLAND_DISPLAY set and
// not empty.
bool display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

// The window where one opens, otherwise the image file. Decided in open,
// since only then is the size of the window known. A display that took the
// connection and never answered cost the user seconds: that is said in a note.
struct auto_device final : device {
    explicit auto_device(std::string source) : source(std::move(source)) {}

    result open(const framebuffer& pixels) override {
        if (display_named()) {
            chosen = make_window_device(source);
            if (chosen->open(pixels).ok()) return success();
            if (!x_silence().empty()) note("no window: " + x_silence());
        }
        chosen = make_png_device(image_name_for(source));
        return chosen->open(pixels);
    }
    void present(const framebuffer& pixels) override { chosen->present(pixels); }
    result complete(const framebuffer& pixels) override { return chosen->complete(pixels); }
    result wait() override { return chosen->wait(); }
    void close() override { chosen->close(); }
    std::string output_path() const override { return chosen->output_path(); }
    bool watches_drawing() const override { return chosen->watches_drawing(); }

    std::string source;              // the name given to graph_set_source
    std::unique_ptr<device> chosen;  // set by open
};

// The rest of setting after prefix, or nullptr when setting does not start
// with prefix or nothing follows it.
const char* after_prefix(const char* setting, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(setting, prefix, length) != 0 || setting[length] == '\0') return nullptr;
    return setting + length;
}

std::unique_ptr<device> make_auto_device(const std::string& source) {
    return std::make_unique<auto_device>(source);
}

}  // namespace

std::unique_ptr<device> choose_device(const char* setting, const std::string& source) {
    if (!own_figure_path.empty()) return std::make_unique<memory_beside_file>(own_figure_path);
    if (setting == nullptr || std::strcmp(setting, "auto") == 0) return make_auto_device(source);
    if (std::strcmp(setting, "memory") == 0) return make_memory_device();
    if (std::strcmp(setting, "window") == 0) return make_window_device(source);
    if (const char* path = after_prefix(setting, "png:")) return make_png_device(path);
    if (const char* path = after_prefix(setting, "pdf:")) {
        return make_vector_device(vector_format::pdf, path);
    }
    if (const char* path = after_prefix(setting, "svg:")) {
        return make_vector_device(vector_format::svg, path);
    }
    if (const char* path = after_prefix(setting, "eps:")) {
        return make_vector_device(vector_format::eps, path);
    }
    return nullptr;
}

}  // namespace gfx

void graph_draw_in_memory_for(const char* path) {
    gfx::own_figure_path = path != nullptr ? path : "";
}
