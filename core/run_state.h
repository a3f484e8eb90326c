// Run-wide state of the program, set up by the run sequence in main and the
// record loop, read by the conversion and the display.
//
// The design's short names, and where each lives:
//   f1, f2            the horizon file and the listing file (here)
//   unmig, mig, tim   which representations are drawn: -u, -m, -t (here)
//   output_file       1 when -o was given and the listing f2 is open (here)
//   output_flag       1 while a horizon's first segment is converted, so that
//                     its start point is listed too (here)
//   top_left          x at the left edge of the plot, from the extents line (here)
//   msg               the text of a label being drawn (here)
//   v_k               v_zero / k, the length scale of the velocity law (convert/ray.h)
//   ktb2, kte2        k t / 2 at a segment's start and end picks: k times the
//                     one-way time (convert/ray.h)
//   xscale, yscale,   pixels per unit of distance, of depth and of two-way
//   tscale            time (display/screen.h)
//   view              the plot area, the whole screen (display/screen.h)
#pragma once

#include <cstdint>
#include <cstdio>

extern int16_t unmig;  // 1 when "-u": unmigrated depth is drawn
extern int16_t mig;    // 1 when "-m": migrated depth is drawn
extern int16_t tim;    // 1 when "-t": time as picked is drawn
// 1 when "-o" was given and the listing f2 is open: every converted segment
// lists its end point, and its start point too while output_flag is 1.
extern int16_t output_file;
// 1 while the first segment of a horizon is converted, so that its start
// point is listed too; each thread that converts segments has its own.
extern thread_local int16_t output_flag;
// The number of the horizon being read: 1 from the first start record on (or
// from a point before it), one more at each start record after; each thread
// that converts segments has its own.
extern thread_local int64_t horizon_now;

extern FILE* f1;  // the horizon file, open for the whole run
extern FILE* f2;  // the listing file, open while output_file is 1

extern double top_left;  // horizontal position at the left edge of the plot, from the extents line

extern char msg[82];  // text of the tick and velocity labels

extern const char* horizon_name;  // the horizon file name as typed, for messages
extern const char* listing_name;  // the listing file name as typed, for messages
