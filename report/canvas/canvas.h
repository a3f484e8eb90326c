// The drawing surface of the report figure: the only calls into cairo, so
// that they can go through a loader of their own. Coordinates are page points
// from the top left; text is DejaVu Sans, laid out without hinting so that
// every format measures and places it alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "report/report.h"

struct canvas;

// Loads cairo, the first time; every other function here needs it loaded.
result canvas_load();

struct text_size {
    double width;    // the advance of the text
    double ascent;   // of the font, above the baseline
    double descent;  // of the font, below the baseline
};

// A canvas that only measures text.
canvas* canvas_for_measuring();
// A canvas that draws a page of width by height pt into a document of the
// format, its bytes collected in out; PNG at dpi, with the page's pixel size
// rounded. stamp, in seconds since 1970, dates a PDF or EPS file.
canvas* canvas_for_page(report_format format, double width, double height, int dpi, int64_t stamp,
                        std::string* out);
// Finishes the document and frees the canvas; returns "" or why cairo failed.
std::string canvas_close(canvas* c);

text_size canvas_measure(canvas* c, std::string_view text, double size);

void canvas_colour(canvas* c, uint32_t rgb);
void canvas_paint(canvas* c);
void canvas_line_width(canvas* c, double width);
// Round joins and caps when round, else mitred joins and flat caps.
void canvas_line_style(canvas* c, bool round);
// Dashes of on pt drawn and off pt left, from each path's start; solid
// lines again with on 0.
void canvas_dash(canvas* c, double on, double off);
void canvas_move_to(canvas* c, double x, double y);
void canvas_line_to(canvas* c, double x, double y);
void canvas_rectangle(canvas* c, double x, double y, double width, double height);
void canvas_stroke(canvas* c);
void canvas_fill(canvas* c);
// Device pixels per pt: the scale of a PNG page, 0 for the vector formats.
double canvas_pixels_per_pt(const canvas* c);

// Lines drawn by our own rasterizer (report/canvas/line_mask.h) in the line
// width set, on a PNG page: strokes given to canvas_mask_line between
// canvas_mask_begin and canvas_mask_paint, which paints their union in the
// colour set, within the clip. For pages whose lines cairo would take too
// long over.
void canvas_mask_begin(canvas* c);
void canvas_mask_line(canvas* c, double x0, double y0, double x1, double y1);
void canvas_mask_paint(canvas* c);

// Draws only inside the rectangle until canvas_unclip.
void canvas_clip(canvas* c, double x, double y, double width, double height);
void canvas_unclip(canvas* c);
// Text with its baseline's left end at (x, y), upright or turned a quarter
// turn counterclockwise (reading upward).
void canvas_text(canvas* c, double x, double y, std::string_view text, double size, bool upward);
