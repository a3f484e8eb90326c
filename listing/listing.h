// The listing file: a separator line per horizon, the converted coordinates of
// its points, and an end line. Writes go to f2; a failed write is remembered
// and reported when the listing is closed, so that no loss goes unnoticed.
#pragma once

// Creates (or empties) the listing; false if it cannot be opened.
bool listing_open(const char* name);

void listing_separator();                              // "0  0  0.0"
void listing_end();                                    // "-1  0  0.0"
void listing_point(double position, double vertical);  // "%3.3f  %3.3f"

// Closes the listing; false if any write or the close failed, with the reason
// in listing_failure().
bool listing_close();
const char* listing_failure();

// On a floating-point stop: pushes what has been written to the file, and says
// so on the error stream if even that fails.
void listing_keep_on_stop();
