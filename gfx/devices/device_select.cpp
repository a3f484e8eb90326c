// From HZPLOT_DEVICE to a device.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/run_reset.h"
#include "gfx/device.h"
#include "gfx/devices/image_file.h"
#include "gfx/raster/state.h"
#include "gfx/x11/x_probe.h"

namespace gfx {

namespace {

// The file a run writes its own figure to, from graph_draw_in_memory_for;
// empty: HZPLOT_DEVICE chooses the device.
std::string own_figure_path;
RUN_VARIABLE(own_figure_path)

// The framebuffer alone, for a run that writes its own figure to path
// (write_image_file): the path is refused in open as an image device's is.
struct memory_beside_file final : device {
    explicit memory_beside_file(std::string path) : path(path), image(std::move(path)) {}
    result open(const framebuffer&) override {
        std::string conflict = protected_file_conflict(path);
        return conflict.empty() ? image.open() : failure(std::move(conflict));
    }
    // The figure's file, so that it is checked as an image's path is.
    std::string output_path() const override { return path; }
    bool watches_drawing() const override { return false; }
    bool wants_pixels() const override { return false; }
    std::string path;
    image_file image;  // only to refuse a path that cannot be written
};

}  // namespace

std::string image_name_for(const std::string& source, const std::string& extension) {
    std::string stem = source.substr(source.find_last_of('/') + 1);
    if (stem == "." || stem == "..") stem.clear();
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);  // ".hidden" keeps its name
    return (stem.empty() ? "hzplot" : stem) + extension;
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
    // Before open: the image it will write where no display is named.
    std::string output_path() const override {
        if (chosen) return chosen->output_path();
        return display_named() ? std::string() : image_name_for(source);
    }
    bool watches_drawing() const override { return chosen->watches_drawing(); }

    std::string source;              // the name given to graph_set_source
    std::unique_ptr<device> chosen;  // set by open
};

std::unique_ptr<device> make_auto_device(const std::string& source) {
    return std::make_unique<auto_device>(source);
}

// The file an image setting names: the rest after "png:" ..., or for the
// format alone the file named for the source; nullopt when setting is not of
// that format.
std::optional<std::string> image_path(const char* setting, const char* format,
                                      const std::string& source) {
    if (std::strcmp(setting, format) == 0) return image_name_for(source, std::string(".") + format);
    const size_t length = std::strlen(format);
    if (std::strncmp(setting, format, length) != 0 || setting[length] != ':' ||
        setting[length + 1] == '\0')
        return std::nullopt;
    return setting + length + 1;  // "-" for standard output
}

}  // namespace

std::unique_ptr<device> choose_device(const char* setting, const std::string& source) {
    if (!own_figure_path.empty()) return std::make_unique<memory_beside_file>(own_figure_path);
    if (setting == nullptr || std::strcmp(setting, "auto") == 0) return make_auto_device(source);
    if (std::strcmp(setting, "memory") == 0) return make_memory_device();
    if (std::strcmp(setting, "null") == 0) return make_null_device();
    if (std::strcmp(setting, "window") == 0) return make_window_device(source);
    if (auto path = image_path(setting, "png", source)) return make_png_device(*path);
    if (auto path = image_path(setting, "pdf", source)) {
        return make_vector_device(vector_format::pdf, *path);
    }
    if (auto path = image_path(setting, "svg", source)) {
        return make_vector_device(vector_format::svg, *path);
    }
    if (auto path = image_path(setting, "eps", source)) {
        return make_vector_device(vector_format::eps, *path);
    }
    return nullptr;
}

}  // namespace gfx

void graph_draw_in_memory_for(const char* path) {
    gfx::own_figure_path = path != nullptr ? path : "";
}
