// The window device of a program built without SDL2: it never opens.
#include <cstdio>

#include "gfx/device.h"

namespace gfx {
namespace {

struct window_unavailable final : device {
    bool open(const framebuffer&, std::string& error) override {
        error = "cannot open a window: hzplot was built without the window device (no SDL2)";
        return false;
    }
};

}  // namespace

std::unique_ptr<device> make_window_device(const std::string&) {
    return std::make_unique<window_unavailable>();
}

}  // namespace gfx
