// The framebuffer alone: nothing is shown or written.
#include <cstdio>

#include "gfx/device.h"

namespace gfx {
namespace {

struct memory_device final : device {
    bool open(const framebuffer&, std::string&) override { return true; }
    void present(const framebuffer&) override {}
    bool complete(const framebuffer&, std::string&) override { return true; }
    // Blocks until standard input yields a character, and returns at once at end of input.
    void wait() override { std::getchar(); }
    void close() override {}
    // The empty path goes with complete, which reports success without creating a file.
    std::string output_path() const override { return {}; }
};

}  // namespace

std::unique_ptr<device> make_memory_device() { return std::make_unique<memory_device>(); }

}  // namespace gfx
