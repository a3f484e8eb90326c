// Drawing of converted segments: data units to pixels, clipped at the left and
// right edges of the plot; rows beyond the plot go to the device unchanged.
#pragma once

#include <cstdint>

// Draws the segment in colour, with the depth scale when a depth
// representation is on and again with the time scale when time is on.
void plot(double x1, double v1, double x2, double v2, int16_t colour);

// Orders the ends left to right and cuts the segment at the plot's left and
// right edges, interpolating the rows there.
void edge(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2);
