// Drawing of converted segments: data units to pixels, clipped at the left and
// right edges of the plot; rows beyond the plot go to the device unchanged.
#pragma once

#include <cstdint>
#include <vector>

// Draws the segment in colour, with the depth scale when a depth
// representation is on and again with the time scale when time is on.
void plot(double x1, double v1, double x2, double v2, int16_t colour);

// Orders the ends left to right and cuts the segment at the plot's left and
// right edges, interpolating the rows there.
void edge(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2);

// The lines plot would draw, kept in drawing order instead, for a thread that
// converts ahead of the screen; draw_lines then draws them on the screen in
// their turn, with the same pixels and the same colour left set. A line's
// ends lie within the plot's columns after the cut, so both columns share
// one word; its rows take a word each unless one lies beyond 32 bits. With
// direct set, the lines are drawn at once with line_shared instead, by
// threads that all draw in one colour, which the screen has already.
struct line_list {
    std::vector<uint32_t> words;
    bool direct = false;
    int16_t colour = -1;             // of the last line kept; -1 before the first
    int64_t last_x = 0, last_y = 0;  // the end of the last line kept
    void clear() {
        words.clear();
        colour = -1;
    }
};

// The lines plot would draw for the segment, kept in list instead.
void plot(line_list& list, double x1, double v1, double x2, double v2, int16_t colour);

// Draws the lines kept in list, as the plot calls that kept them would have,
// and leaves the colour and the current position as they would have.
void draw_lines(const line_list& list);
