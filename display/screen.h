// The plot area and its scales, set once by set_screen and only read after.
#pragma once

#include "gfx/graphics.h"

extern viewporttype view;  // the plot area: the whole screen, as the device reports it
extern double xscale;      // pixels per distance unit, horizontally
extern double yscale;      // pixels per depth unit
extern double tscale;      // pixels per two-way time unit
// Counts the set_screen calls: the scales above are those of the last one.
extern unsigned screen_serial;
// Set by set_screen where the device makes nothing of the pixels: segments
// are then mapped to pixels (a row beyond the integers still stops the run)
// but not drawn.
extern bool plot_unseen;

// Reads the viewport, derives the three scales and draws the border, the ticks
// and labels and the date stamp. Note the order: it is not the extents line's.
void set_screen(double x_left, double z_max, double x_max, double t_max);

void box_draw();  // the border on the outermost pixels, colour 14
void tic_draw();  // ticks every whole unit on all edges, labels every fifth
void dater();     // the date stamp at the current position
