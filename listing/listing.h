// The listing file: a separator line per horizon, the converted coordinates of
// its points, and an end line. Writes go to f2; a failed write is remembered
// and reported when the listing is closed, so that no loss goes unnoticed.
#pragma once

#include <cstddef>
#include <vector>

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

// Lines kept in memory instead of the file, for a thread that converts ahead
// of the run; listing_write hands them to the file in their turn.
struct listing_text {
    std::vector<char> bytes;  // the first size bytes are lines
    size_t size = 0;
    size_t limit = 0;  // bytes it may grow to, 0: any; beyond, a line throws fp_unusual
};

// Where this thread's listing lines go; null: to the file.
extern thread_local listing_text* listing_into;

// Adds the lines kept in text to the file's, as if written here and now. It
// may run on another thread than the one that writes the other lines, but
// never at the same time.
void listing_write(const listing_text& text);
