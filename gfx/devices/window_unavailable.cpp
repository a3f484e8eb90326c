// The window device of a program built without SDL2: it never opens.
#include "gfx/device.h"

namespace gfx {
namespace {

struct window_unavailable final : device {
    result open(const framebuffer&) override {
        return failure(
            "cannot open a window: hzplot was built without the window device (no SDL2)");
    }
};

}  // namespace

std::unique_ptr<device> make_window_device(const std::string&) {
    return std::make_unique<window_unavailable>();
}

}  // namespace gfx
