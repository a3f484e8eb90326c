// The number scanner of the horizon file: whitespace-separated decimal numbers,
// read in large blocks. A carriage return counts as white space, a Ctrl-Z ends
// the data as the end of the file does. Every token must be a whole number
// token: "1.5abc", "inf", "nan", "0x10" and values beyond the range of the
// target type are not numbers. Numbers may have any number of digits; they
// are read in a fixed amount of memory and rounded correctly all the same.
#pragma once

#include <cstdint>
#include <cstdio>

enum scan_result {
    scan_number,       // the value was read
    scan_end_of_data,  // end of file, Ctrl-Z or a read error: nothing more to read
    scan_not_a_number  // the next token is not a number of the asked kind
};

void scan_start(FILE* file);

scan_result scan_float(float* value);    // single precision, correctly rounded
scan_result scan_double(double* value);  // double precision, correctly rounded
// An integer; one outside the 16-bit range reads as 32768, which is no
// record code the format knows.
scan_result scan_code(int32_t* value);

// A point or start record ("0 x t", "1 x t") of short decimals, read in one
// go where that is simple; false, with nothing read, leaves the record to the
// readers above.
bool scan_quick_record(int32_t* code, float* x, float* t);

// The line on which the last token looked at starts (1 for the first line).
long scan_line();
// The last token looked at, quoted and shortened for a message.
const char* scan_token_for_message();
// 0, or the errno of a failed read that ended the data.
int scan_read_errno();

// ---- For readers that take the file in blocks of their own ----

// What a stretch of bytes holds: the tokens that start in it (one that runs
// on from before it, after_token, does not count), its line ends, and
// whether a Ctrl-Z is among them.
struct scan_counts {
    int64_t tokens = 0;
    int64_t lines = 0;
    bool ctrl_z = false;
};
scan_counts scan_count(const char* p, size_t size, bool after_token);
// The same, byte by byte: what scan_count is measured and tested against.
scan_counts scan_count_plain(const char* p, size_t size, bool after_token);

bool scan_is_token_byte(char c);

// The start of token n (from 0) that starts at or after p and before end, or
// end; the line ends before it are added to *lines.
const char* scan_token_start(const char* p, const char* end, bool after_token, int64_t n,
                             long* lines);

// The record at p (its first token), in memory followed by a NUL, if it is a
// start or point record of short decimals as scan_quick_record reads them and
// no Ctrl-Z ends it: the first byte after the blanks that follow it, with
// their line ends added to *lines; nullptr otherwise, for the general path.
const char* scan_short_record(const char* p, long* lines, int32_t* code, float* x, float* t);

// The offset in the file of the first byte not yet read, or -1 where the file
// cannot tell, and the line that byte is on; whether the data has ended.
long scan_offset(long* line_now);
bool scan_ended();

// Reads on from the current offset of the file scan_start was given, the
// next byte being on line line_number.
void scan_resume(long line_number);
