// The listing file: a separator line per horizon, the converted coordinates of
// its points, and an end line. Writes go to f2; a failed write is remembered
// and reported when the listing is closed, so that no loss goes unnoticed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "core/result.h"

// Opens the listing, creating it where it does not exist, and locks it; what
// an existing file holds stays until listing_start. A name that is the open
// file input (the horizon file, by device and inode; input may be null) is
// refused. The failure's message is the program's own lines: "\nCan't open
// NAME to write data", then one that says why ("hzplot: "NAME": REASON").
result listing_open(const char* name, FILE* input);

// The same on standard output, whose name in the messages is "-": written
// where it stands, with nothing emptied.
result listing_open_standard_output(FILE* input);

// Empties the file listing_open opened and begins the listing: lines are
// written from here on. Called once nothing can stop the run from writing
// it, so that a run that fails to start leaves the old listing as it was.
// The emptying goes on beside the run, and the first write waits for it; where
// it fails, nothing is written and listing_flush and listing_close give the
// failure an emptying before the run would have given. Code that writes to f2
// itself, past these functions, calls listing_flush first.
result listing_start();

// Opens and begins the listing on a stream the caller has opened, a memory
// stream say, which listing_close closes; on a signal, one without a
// descriptor gets nothing.
void listing_open_stream(FILE* stream);

void listing_separator();                              // "0  0  0.0"
void listing_end();                                    // "-1  0  0.0"
void listing_point(double position, double vertical);  // "%3.3f  %3.3f"

// One whole line, its line end included, of at most listing_longest_line
// bytes: a row of another format than the classic one.
constexpr size_t listing_longest_line = 1024;
void listing_line(const char* line, size_t length);

// Closes the listing; a failure if any write or the close failed:
// "cannot write the listing \"NAME\": REASON".
result listing_close();

// The lines handed to the file so far: after listing_flush, every line listed.
long listing_lines();

// Pushes the lines gathered so far to the file (the function handed to
// flush_output_with while the listing is open); a failure if any write so
// far failed, as the close would say it.
result listing_flush();

// For a signal handler, which may call it at any point of the run: writes the
// whole lines gathered so far with write(2) and returns the number of lines
// the listing holds; -1 when no listing file is open. Async-signal-safe, and
// called once: the listing is closed to everything else afterwards.
long listing_write_on_signal();

// Lines kept in memory instead of the file, for a thread that converts ahead
// of the run; listing_write hands them to the file in their turn.
struct listing_text {
    std::vector<char> bytes;  // the first size bytes are lines
    size_t size = 0;
    long lines = 0;
    size_t limit = 0;  // bytes it may grow to, 0: any; beyond, a line throws listing_full
};

// Thrown by a line that would take listing_text past its limit.
struct listing_full {};

// The same lines into text, for a thread that converts ahead of the run or a
// library caller that wants the listing's bytes.
void listing_separator(listing_text& text);
void listing_end(listing_text& text);
void listing_point(listing_text& text, double position, double vertical);
void listing_line(listing_text& text, const char* line, size_t length);

// Adds the lines kept in text to the file's, as if written here and now. It
// may run on another thread than the one that writes the other lines, but
// never at the same time; after listing_write_on_signal it writes nothing.
void listing_write(const listing_text& text);

// Adds the lines of text from byte from up to byte to, as listing_write does,
// and pushes them on to the file, for a message that follows them.
void listing_write_part(const listing_text& text, size_t from, size_t to);
