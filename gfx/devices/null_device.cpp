// Nothing at all: the plot is neither drawn, shown nor written.
#include "gfx/device.h"

namespace gfx {
namespace {

struct null_device final : device {
    bool watches_drawing() const override { return false; }
    bool wants_pixels() const override { return false; }
};

}  // namespace

std::unique_ptr<device> make_null_device() { return std::make_unique<null_device>(); }

}  // namespace gfx
