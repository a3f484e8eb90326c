// The framebuffer and the drawing state: the viewport, its clip box and the
// current colour.
#include <algorithm>

#include "core/run_reset.h"
#include "gfx/raster/state.h"

namespace gfx {

graph_state state;
RUN_VARIABLE(state)

void update_clip() {
    clip_box box{0, 0, int64_t{state.width} - 1, int64_t{state.height} - 1};
    if (state.view.clip != 0) {
        box.left = std::max<int64_t>(box.left, state.view.left);
        box.top = std::max<int64_t>(box.top, state.view.top);
        box.right = std::min<int64_t>(box.right, state.view.right);
        box.bottom = std::min<int64_t>(box.bottom, state.view.bottom);
    }
    if (box.top > box.bottom) box.left = box.right + 1;
    // Nothing is drawn for a device that makes nothing of the pixels: the
    // frame's ticks alone, one to a unit of the extents, took 2 ms of a 55 ms
    // run on the null device (bench/listing_floor.sh, mixed).
    if (state.active && !state.active->wants_pixels()) box.left = box.right + 1;
    state.clip = box;
}

}  // namespace gfx

framebuffer graph_framebuffer() {
    using gfx::state;
    if (state.width == 0) return {};
    return {state.width, state.height, state.pixels.data()};
}

void getviewsettings(viewporttype* view) {
    if (view != nullptr) *view = gfx::state.view;
}

void setcolor(int16_t color) {
    gfx::state.color = static_cast<uint8_t>(color & 15);  // two's complement: -1 gives 15
}

int16_t getcolor() { return gfx::state.color; }
