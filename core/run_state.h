// Run-wide state of the program, set up by the run sequence in main and the
// record loop, read by the conversion and the display.
#pragma once

#include <cstdint>
#include <cstdio>

extern int16_t unmig;        // 1 when "-u": unmigrated depth is drawn
extern int16_t mig;          // 1 when "-m": migrated depth is drawn
extern int16_t tim;          // 1 when "-t": time as picked is drawn
extern int16_t output_file;  // 1 when "-o": the listing f2 is open
// 1 while the first segment of a horizon is converted; each thread that
// converts segments has its own.
extern thread_local int16_t output_flag;

extern FILE* f1;  // the horizon file, open for the whole run
extern FILE* f2;  // the listing file, open while output_file is 1

extern double top_left;  // horizontal position at the left edge of the plot, from the extents line

extern char msg[82];  // text of the tick and velocity labels

extern const char* horizon_name;  // the horizon file name as typed, for messages
extern const char* listing_name;  // the listing file name as typed, for messages
