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
    void present(const framebuffer&) override {}
    bool complete(const framebuffer&, std::string&) override { return true; }
    void wait() override { std::getchar(); }
    void close() override {}
    std::string output_path() const override { return {}; }
};

}  // namespace

std::unique_ptr<device> make_window_device(const std::string&) {
    return std::make_unique<window_unavailable>();
}

}  // namespace gfx
