// Lines drawn into a coverage mask of our own, for a PNG page whose lines
// cairo's rasterizer would take minutes over: a zigzag across the panel took
// it 30 s over 30 000 picks, and this mask 1.1 s over 1 000 000, the whole
// run (bench/report_zigzag.sh). Each stroke is the
// set of points within half the line width of its segment, round-ended, and
// strokes join as their union: a pixel takes the largest coverage any of them
// gives it. Tiles whose pixels are all fully covered are passed over, so a
// panel the lines have inked solid costs little more per line than its
// length in tiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixels from left to right and top to bottom, both included.
struct mask_bounds {
    int left, top, right, bottom;
};

struct queued_segment {
    double x0, y0, x1, y1;
};

struct line_mask {
    uint8_t* pixels = nullptr;           // 0 uncovered .. 255 covered
    std::ptrdiff_t stride = 0;           // bytes from one row to the next
    mask_bounds bounds{0, 0, -1, -1};    // the pixels drawn on; the rest stay 0
    std::vector<uint16_t> open_in_tile;  // pixels within bounds and below 255, by tile
    int tile_columns = 0;
    double line_width = 1;              // in pixels
    std::vector<queued_segment> queue;  // given and not yet drawn
};

constexpr int mask_tile = 16;  // the side of a tile, in pixels

// Ready to draw lines line_width pixels wide on the pixels within bounds of
// a mask width by height, all of them 0.
void mask_start(line_mask& m, uint8_t* pixels, int width, int height, std::ptrdiff_t stride,
                mask_bounds bounds, double line_width);

// The segment from (x0, y0) to (x1, y1), in pixels from the top left corner;
// anything outside the bounds is left out. Drawn once enough are queued, or
// by mask_draw_queued.
void mask_segment(line_mask& m, double x0, double y0, double x1, double y1);

// Draws the segments queued, on several threads.
void mask_draw_queued(line_mask& m);
