// The primitives of a reader that takes the horizon file in blocks of its own
// (app/pipeline.cpp): counting a block's tokens and line ends, finding a
// token by its number, and reading the short records that start in a block.
// They read memory only; where the reading stands in the file is the
// scanner's (app/scanner.h).
#pragma once

#include <cstddef>
#include <cstdint>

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
// start or point record of short decimals as scan_quick_record (app/scanner.h) reads them and
// no Ctrl-Z ends it: the first byte after the blanks that follow it, with
// their line ends added to *lines and the line of its last token in
// *token_line; nullptr otherwise, for the general path.
const char* scan_short_record(const char* p, long* lines, long* token_line, int32_t* code, float* x,
                              float* t);

// The record at p (its first token) read as the reading one by one reads it,
// in any number forms and with any code, if its three tokens end before end
// (the first byte not read into memory), no Ctrl-Z ends any of them and it is
// no end record: as scan_short_record, with the record's code, x and t;
// nullptr for the reading one by one, which says what is wrong.
const char* scan_record(const char* p, const char* end, long* lines, long* token_line,
                        int32_t* code, float* x, float* t);
