// The small setters and getters of the drawing state.
#include "gfx/state.h"

using gfx::state;

int64_t stamp_epoch = -1;

void setcolor(int16_t color) {
    state.color = static_cast<uint8_t>(color & 15);  // two's complement: -1 gives 15
}

int16_t getcolor() { return state.color; }

void moveto(int64_t x, int64_t y) {
    state.x = x;
    state.y = y;
}

int64_t getx() { return state.x; }

int64_t gety() { return state.y; }

void settextstyle(int16_t, int16_t, int16_t) {
    // DEFAULT_FONT, HORIZ_DIR, size 1 is the only style there is.
}

void getviewsettings(viewporttype* view) {
    if (view != nullptr) *view = state.view;
}

void graph_set_source(const char* name) { state.source = name != nullptr ? name : ""; }
