// The number scanner of the horizon file: whitespace-separated decimal numbers,
// read in large blocks. A carriage return counts as white space, a Ctrl-Z ends
// the data as the end of the file does. Every token must be a whole number
// token: "1.5abc", "inf", "nan", "0x10" and values beyond the range of the
// target type are not numbers. Numbers may have any number of digits; they
// are read in a fixed amount of memory and rounded correctly all the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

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

// Comments, where the record loop allows them (before the velocity line, the
// extents line and each record): a '#' there starts one, to the end of its
// line. Skips the blanks and the comments ahead. The last "# name: NAME"
// among them gives NAME, without the blanks around it, in *name (valid
// until the next scan call) and its line in *name_line; 0 there when none did.
void scan_comments(std::string_view* name, long* name_line);

// The line on which the last token looked at starts (1 for the first line).
long scan_line();
// The last token looked at, quoted and shortened for a message.
const char* scan_token_for_message();
// 0, or the errno of a failed read that ended the data.
int scan_read_errno();

// ---- For readers that take the file in blocks of their own (app/block_scan.h) ----

// The offset in the file of the first byte not yet read, or -1 where the file
// cannot tell, and the line that byte is on; whether the data has ended.
long scan_offset(long* line_now);
bool scan_ended();

// A whole token in memory, [begin, end), read as scan_code and scan_float
// read it from the file: false where they find no number. They use none of
// the scanner's state, and may be called on any thread.
bool scan_text_code(const char* begin, const char* end, int32_t* value);
bool scan_text_float(const char* begin, const char* end, float* value);

// Reads on from the current offset of the file scan_start was given, the
// next byte being on line line_number and the last token read, which
// scan_line reports until another is read, on token_line.
void scan_resume(long line_number, long token_line);
