// The framebuffer alone: nothing is shown or written.
#include "gfx/device.h"

namespace gfx {
namespace {

struct memory_device final : device {
    bool watches_drawing() const override { return false; }
};

}  // namespace

std::unique_ptr<device> make_memory_device() { return std::make_unique<memory_device>(); }

}  // namespace gfx
