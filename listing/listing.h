// The listing file: a separator line per horizon, the converted coordinates of
// its points, and an end line. Writes go to f2; a failed write is remembered
// and reported when the listing is closed, so that no loss goes unnoticed.
#pragma once

#include <cstdio>

enum listing_opening {
    listing_opened,
    listing_not_opened,  // the name cannot be opened for writing
    listing_is_input     // the name is the file input (another spelling, a link): refused
};

// Creates (or empties) the listing. A name that is the open file input (the
// horizon file, by device and inode) is refused before anything is emptied;
// input may be null.
listing_opening listing_open(const char* name, FILE* input);

void listing_separator();                              // "0  0  0.0"
void listing_end();                                    // "-1  0  0.0"
void listing_point(double position, double vertical);  // "%3.3f  %3.3f"

// Closes the listing; false if any write or the close failed, with the reason
// in listing_failure().
bool listing_close();
const char* listing_failure();

// Pushes the lines gathered so far to the file (the function handed to
// keep_output_with while the listing is open). When the run ends right after
// (run_ends), a failed write is said on the error stream, as the close would.
void listing_keep(bool run_ends);

// For a signal handler, which may call it at any point of the run: writes the
// whole lines gathered so far with write(2) and returns the number of lines
// the listing holds; -1 when no listing file is open. Async-signal-safe, and
// called once: the listing is closed to everything else afterwards.
long listing_write_on_signal();
