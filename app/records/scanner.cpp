#include "app/records/scanner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/records/short_record.h"
#include "core/escaped.h"
#include "core/run_reset.h"

namespace {

// Tokens up to this length are kept whole; a longer one is read through
// long_number instead, and only its start is kept for the message.
constexpr size_t max_token = 256;

// Significant digits a long number keeps: more than the 767 of the longest
// decimal that lies exactly halfway between two doubles (or floats), so that
// what is left out can never decide the rounding but by being nonzero.
constexpr size_t kept_digits = 800;

constexpr size_t block_size = 1 << 16;

// A decimal token longer than max_token, reduced as it is read to one of
// bounded length with the same rounding in every precision: its first
// kept_digits significant digits, a 1 after them in place of any nonzero
// digits left out, and the power of ten adjusted for the digits left out.
struct long_decimal {
    enum part : unsigned char { sign, whole, fraction, exponent_sign, exponent };
    part at;                 // the part the next byte belongs to
    bool valid;              // every byte so far fits a decimal number
    bool negative;           // a leading '-'
    bool any_digit;          // a digit before the exponent
    bool exponent_digit;     // a digit in the exponent
    bool exponent_negative;  // a '-' after the e
    bool dropped_nonzero;    // a nonzero significant digit beyond kept_digits
    size_t count;            // significant digits kept
    int64_t scale;           // the value is digits * 10^(scale +- exponent_value)
    int64_t exponent_value;  // the exponent as written, held below exponent_limit
    char digits[kept_digits];
};

// Where the reading of the horizon file stands: all the scanner's state, set
// up by scan_start and scan_resume and changed only by this file's readers.
// line and token_line lie apart: side by side, g++ merges their two stores on
// the record path into a vector store, two instructions a record more
// (callgrind, 200 000 points -m -o on one thread).
struct scanner_state {
    FILE* source = nullptr;   // the file being scanned: scan_start
    size_t block_pos = 0;     // next unread byte in block: every reader
    long line = 1;            // the line of that byte: skip_space, scan_quick_record
    size_t block_end = 0;     // bytes in block: fill_block
    bool data_ended = false;  // end of file, Ctrl-Z or read error seen: every reader
    int read_errno = 0;       // errno of a failed read: fill_block
    long token_line = 1;      // line on which the last token starts: skip_space, scan_quick_record
    const char* token_begin = "";  // the last token, in block or split_token: next_token,
    const char* token_end = "";    //   take_token, gather_split_token
    size_t token_length = 0;       // its full length, which may exceed max_token: the same
    char block[block_size + 1];    // the current block of the file, and a NUL after it: fill_block
    char split_token[max_token + 1];  // a token across the end of a block: gather_split_token
    long_decimal long_number;  // a token longer than max_token as read: long_start, long_feed
    char long_text[kept_digits + 32];  // its reduced form, digits, "e" and the power: long_reduced
    char message_text[96];             // scan_token_for_message's result
    char comment[512];                 // the start of the last comment read: scan_comments
    char comment_name[512];            // the last name a comment gave: scan_comments
};
scanner_state scanner;  // one horizon file is read at a time
RUN_VARIABLE(scanner)

constexpr int64_t exponent_limit = 1'000'000'000'000;  // far beyond every range, and no overflow

void long_start(long_decimal& n) {
    n.at = long_decimal::sign;
    n.valid = true;
    n.negative = n.any_digit = n.exponent_digit = false;
    n.exponent_negative = n.dropped_nonzero = false;
    n.count = 0;
    n.scale = n.exponent_value = 0;
}

void long_digit(long_decimal& n, char c, bool in_fraction) {
    n.any_digit = true;
    if (n.count == 0 && c == '0') {
        if (in_fraction) --n.scale;  // a leading zero only moves the point
    } else if (n.count < kept_digits) {
        n.digits[n.count++] = c;
        if (in_fraction) --n.scale;
    } else {
        n.dropped_nonzero |= c != '0';
        if (!in_fraction) ++n.scale;
    }
}

// Reads more of the token: [+-] digits [. digits] [(e|E) [+-] digits], with a
// digit before the exponent, as from_chars reads a decimal.
void long_feed(long_decimal& n, const char* p, const char* end) {
    for (; p < end && n.valid; ++p) {
        char c = *p;
        bool digit = c >= '0' && c <= '9';
        switch (n.at) {
            case long_decimal::sign:
                n.at = long_decimal::whole;
                if (c == '+' || c == '-') {
                    n.negative = c == '-';
                    break;
                }
                [[fallthrough]];
            case long_decimal::whole:
            case long_decimal::fraction:
                if (digit) {
                    long_digit(n, c, n.at == long_decimal::fraction);
                } else if (c == '.' && n.at == long_decimal::whole) {
                    n.at = long_decimal::fraction;
                } else if ((c == 'e' || c == 'E') && n.any_digit) {
                    n.at = long_decimal::exponent_sign;
                } else {
                    n.valid = false;
                }
                break;
            case long_decimal::exponent_sign:
                n.at = long_decimal::exponent;
                if (c == '+' || c == '-') {
                    n.exponent_negative = c == '-';
                    break;
                }
                [[fallthrough]];
            case long_decimal::exponent:
                if (!digit) {
                    n.valid = false;
                    break;
                }
                n.exponent_digit = true;
                n.exponent_value = std::min(n.exponent_value * 10 + (c - '0'), exponent_limit);
                break;
        }
    }
}

// The token read is a whole decimal number.
bool long_complete(const long_decimal& n) {
    return n.valid && n.any_digit && n.at != long_decimal::exponent_sign &&
           (n.at != long_decimal::exponent || n.exponent_digit);
}

// The reduced token in text (kept_digits + 32 bytes), without its sign;
// returns its end.
const char* long_reduced(const long_decimal& n, char* text) {
    char* p = text;
    if (n.count == 0) {
        *p++ = '0';
        return p;
    }
    std::memcpy(p, n.digits, n.count);
    p += n.count;
    int64_t power = n.scale + (n.exponent_negative ? -n.exponent_value : n.exponent_value);
    if (n.dropped_nonzero) {
        *p++ = '1';
        --power;
    }
    // Beyond these, every value has long left the range of a double either way.
    power = std::clamp<int64_t>(power, -99'999'999, 99'999'999);
    p += std::snprintf(p, 16, "e%lld", static_cast<long long>(power));
    return p;
}

bool fill_block() {
    if (scanner.data_ended) return false;
    scanner.block_pos = 0;
    // read(2) rather than fread: a pipe or FIFO hands over what it has without
    // waiting for a whole block.
    ssize_t got;
    do {
        got = ::read(fileno(scanner.source), scanner.block, block_size);
    } while (got < 0 && errno == EINTR);
    scanner.block_end = got > 0 ? static_cast<size_t>(got) : 0;
    // The NUL stops the loops of the record reader below, which do not look
    // at block_end: no digit, blank or line end, it ends no token either.
    scanner.block[scanner.block_end] = '\0';
    if (got <= 0) {
        if (got < 0) scanner.read_errno = errno;
        scanner.data_ended = true;
        return false;
    }
    return true;
}

// A token that reaches the end of its block, gathered in split_token as the next
// blocks are read (at most max_token bytes of it are kept), and read as a long
// number on the way.
void gather_split_token(size_t start) {
    size_t kept = 0;
    scanner.token_length = 0;
    long_start(scanner.long_number);
    for (size_t from = start;; from = 0) {
        size_t i = from;
        while (i < scanner.block_end && class_of(scanner.block[i]) == token_byte) ++i;
        size_t take = std::min(i - from, max_token - kept);
        std::memcpy(scanner.split_token + kept, scanner.block + from, take);
        kept += take;
        scanner.token_length += i - from;
        long_feed(scanner.long_number, scanner.block + from, scanner.block + i);
        scanner.block_pos = i;
        if (i < scanner.block_end) {
            if (class_of(scanner.block[i]) == ctrl_z_byte) scanner.data_ended = true;
            break;
        }
        // A long token that is no number is not read to its end.
        if (scanner.token_length > max_token && !scanner.long_number.valid) break;
        if (!fill_block()) break;
    }
    scanner.token_begin = scanner.split_token;
    scanner.token_end = scanner.split_token + kept;
}

// Skips white space up to the next token; false at the end of the data.
bool skip_space() {
    for (;;) {
        if (scanner.block_pos == scanner.block_end && !fill_block()) return false;
        unsigned char c = class_of(scanner.block[scanner.block_pos]);
        if (c == token_byte) break;
        if (c == ctrl_z_byte) {
            scanner.data_ended = true;
            return false;
        }
        if (c == line_end_byte) ++scanner.line;
        ++scanner.block_pos;
    }
    scanner.token_line = scanner.line;
    return true;
}

// A token that lies within its block and is longer than max_token is read as
// a long number.
void read_if_long() {
    if (scanner.token_length <= max_token) return;
    long_start(scanner.long_number);
    long_feed(scanner.long_number, scanner.token_begin, scanner.token_end);
}

// Finds the next token; false at the end of the data.
bool next_token() {
    if (!skip_space()) return false;
    size_t start = scanner.block_pos;
    size_t i = start;
    while (i < scanner.block_end && class_of(scanner.block[i]) == token_byte) ++i;
    if (i == scanner.block_end) {
        gather_split_token(start);
        return true;
    }
    if (class_of(scanner.block[i]) == ctrl_z_byte) scanner.data_ended = true;
    scanner.block_pos = i;
    scanner.token_begin = scanner.block + start;
    scanner.token_end = scanner.block + i;
    scanner.token_length = i - start;
    read_if_long();
    return true;
}

// The digits after an optional sign of the token [begin, end) of length
// length, with the sign; false when the token cannot be a decimal number at
// all ("inf", "nan", a word, a lone sign). For a long token, read into n, its
// reduced form in text.
[[gnu::always_inline]] inline bool split_sign_of(const char* begin, const char* end, size_t length,
                                                 const long_decimal& n, char* text,
                                                 const char** digits, const char** digits_end,
                                                 bool* negative) {
    if (length > max_token) {
        if (!long_complete(n)) return false;
        *negative = n.negative;
        *digits = text;
        *digits_end = long_reduced(n, text);
        return true;
    }
    *digits_end = end;
    const char* p = begin;
    *negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        *negative = *p == '-';
        ++p;
    }
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return false;
    *digits = p;
    return true;
}

// The same for the scanner's last token.
bool split_sign(const char** digits, const char** end, bool* negative) {
    return split_sign_of(scanner.token_begin, scanner.token_end, scanner.token_length,
                         scanner.long_number, scanner.long_text, digits, end, negative);
}

// The token at block_pos when it lies within the block and ends there: its
// end is taken as found, for the fast readers below.
void take_token(const char* start, const char* stop) {
    if (class_of(*stop) == ctrl_z_byte) scanner.data_ended = true;
    scanner.token_begin = start;
    scanner.token_end = stop;
    scanner.token_length = static_cast<size_t>(stop - start);
    scanner.block_pos = static_cast<size_t>(stop - scanner.block);
}

// A short decimal token at block_pos, read as it is found; false leaves
// everything to the general path.
bool quick_float(float* value) {
    const char* start = scanner.block + scanner.block_pos;
    const char* stop = quick_number(start, value);
    if (stop == nullptr) return false;
    take_token(start, stop);
    return true;
}

// The value of the digits [digits, end) with the sign, correctly rounded.
template <typename real>
[[gnu::always_inline]] inline scan_result real_of(const char* digits, const char* end,
                                                  bool negative, real* value) {
    real v{};
    auto [ptr, ec] = std::from_chars(digits, end, v, std::chars_format::general);
    if (ptr != end) return scan_not_a_number;
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range, or so small that it underflows: strto* tells which,
        // and gives the correctly rounded subnormal or zero for the latter.
        char text[std::max(max_token, kept_digits + 32) + 1];
        size_t length = static_cast<size_t>(end - digits);
        std::memcpy(text, digits, length);
        text[length] = '\0';
        if constexpr (sizeof(real) == sizeof(float))
            v = std::strtof(text, nullptr);
        else
            v = std::strtod(text, nullptr);
        std::feclearexcept(FE_ALL_EXCEPT);  // its range flags are no concern of the arithmetic
        if (std::isinf(v)) return scan_not_a_number;
    } else if (ec != std::errc{}) {
        return scan_not_a_number;
    }
    *value = negative ? -v : v;
    return scan_number;
}

template <typename real>
scan_result scan_real(real* value) {
    if (!next_token()) return scan_end_of_data;
    const char* digits;
    const char* end;
    bool negative;
    if (!split_sign(&digits, &end, &negative)) return scan_not_a_number;
    return real_of(digits, end, negative, value);
}

// The record code of the token [begin, end) of length length (read into n
// when long), as scan_code gives it.
scan_result code_of(const char* begin, const char* end, size_t length, const long_decimal& n,
                    int32_t* value) {
    bool negative;
    int32_t magnitude = 0;
    if (length > max_token) {
        // Only leading zeros make a long integer one of the record codes.
        if (!long_complete(n) || n.at != long_decimal::whole) return scan_not_a_number;
        negative = n.negative;
        if (n.count + static_cast<size_t>(n.scale) > 5) {
            magnitude = 32769;
        } else {
            for (size_t i = 0; i < n.count; ++i) magnitude = magnitude * 10 + (n.digits[i] - '0');
        }
    } else {
        const char* digits;
        const char* digits_end;
        if (!split_sign_of(begin, end, length, n, nullptr, &digits, &digits_end, &negative))
            return scan_not_a_number;
        for (const char* p = digits; p < digits_end; ++p) {
            if (*p < '0' || *p > '9') return scan_not_a_number;
            if (magnitude <= 32768) magnitude = magnitude * 10 + (*p - '0');
        }
    }
    int32_t v = negative ? -magnitude : magnitude;
    *value = (v < -32768 || v > 32767) ? 32768 : v;
    return scan_number;
}

}  // namespace

void scan_start(FILE* file) {
    scanner.source = file;
    scanner.block_pos = scanner.block_end = 0;
    scanner.block[0] = '\0';
    scanner.data_ended = false;
    scanner.read_errno = 0;
    scanner.line = scanner.token_line = 1;
    scanner.token_begin = scanner.token_end = "";
    scanner.token_length = 0;
}

scan_result scan_float(float* value) {
    if (!skip_space()) return scan_end_of_data;
    if (quick_float(value)) return scan_number;
    return scan_real(value);
}

scan_result scan_double(double* value) { return scan_real(value); }

bool scan_quick_record(int32_t* code, float* x, float* t) {
    long lines = scanner.line;
    const char* t_start;
    const char* p = short_record(skip_blanks(scanner.block + scanner.block_pos, &lines), &lines,
                                 code, x, t, &t_start);
    if (p == nullptr) return false;
    scanner.line = scanner.token_line = lines;
    take_token(t_start, p);
    return true;
}

scan_result scan_code(int32_t* value) {
    if (!skip_space()) return scan_end_of_data;
    // Read in place when the token ends within the block, else gathered first.
    const char* start = scanner.block + scanner.block_pos;
    const char* end = scanner.block + scanner.block_end;
    const char* p = start;
    while (p < end && class_of(*p) == token_byte) ++p;
    if (p < end) {
        take_token(start, p);
        read_if_long();
    } else {
        next_token();
    }
    return code_of(scanner.token_begin, scanner.token_end, scanner.token_length,
                   scanner.long_number, value);
}

namespace {

// The comment at block_pos, a '#', read to the end of its line (which the
// next skip_space counts) or to a Ctrl-Z (which ends the data there); its
// first bytes kept in comment. Returns how many were kept.
size_t read_comment() {
    size_t kept = 0;
    for (;;) {
        if (scanner.block_pos == scanner.block_end && !fill_block()) break;
        const char c = scanner.block[scanner.block_pos];
        if (c == '\n' || class_of(c) == ctrl_z_byte) break;
        if (kept < sizeof scanner.comment) scanner.comment[kept++] = c;
        ++scanner.block_pos;
    }
    return kept;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// NAME of a comment "# name: NAME", or empty.
std::string_view name_in(std::string_view comment) {
    size_t i = 1;
    while (i < comment.size() && is_blank(comment[i])) ++i;
    if (comment.substr(i, 5) != "name:") return {};
    i += 5;
    while (i < comment.size() && is_blank(comment[i])) ++i;
    size_t end = comment.size();
    while (end > i && is_blank(comment[end - 1])) --end;
    return comment.substr(i, end - i);
}

}  // namespace

void scan_comments(std::string_view* name, long* name_line) {
    *name = {};
    *name_line = 0;
    while (skip_space() && scanner.block[scanner.block_pos] == '#') {
        const long line = scanner.line;
        const std::string_view named = name_in({scanner.comment, read_comment()});
        if (!named.empty()) {
            std::memcpy(scanner.comment_name, named.data(), named.size());
            *name = {scanner.comment_name, named.size()};
            *name_line = line;
        }
    }
}

long scan_line() { return scanner.token_line; }

const char* scan_token_for_message() {
    char* out = scanner.message_text;
    char* limit = scanner.message_text + sizeof scanner.message_text - 8;
    *out++ = '"';
    size_t shown = static_cast<size_t>(scanner.token_end - scanner.token_begin);
    bool cut = shown < scanner.token_length;
    for (size_t i = 0; i < shown; ++i) {
        if (out >= limit - 4) {
            cut = true;
            break;
        }
        out += escape_byte(static_cast<unsigned char>(scanner.token_begin[i]), out);
    }
    if (cut) {
        std::memcpy(out, "...", 3);
        out += 3;
    }
    *out++ = '"';
    *out = '\0';
    return scanner.message_text;
}

int scan_read_errno() { return scanner.read_errno; }

long scan_offset(long* line_now) {
    *line_now = scanner.line;
    const off_t now = lseek(fileno(scanner.source), 0, SEEK_CUR);
    if (now < 0) return -1;
    return static_cast<long>(now) - static_cast<long>(scanner.block_end - scanner.block_pos);
}

bool scan_ended() { return scanner.data_ended; }

void scan_resume(long line_number, long token_line) {
    FILE* file = scanner.source;
    scan_start(file);
    scanner.line = line_number;
    scanner.token_line = token_line;
}

bool scan_text_code(const char* begin, const char* end, int32_t* value) {
    const size_t length = static_cast<size_t>(end - begin);
    long_decimal n;
    if (length > max_token) {
        long_start(n);
        long_feed(n, begin, end);
    }
    return code_of(begin, end, length, n, value) == scan_number;
}

bool scan_text_float(const char* begin, const char* end, float* value) {
    const size_t length = static_cast<size_t>(end - begin);
    long_decimal n;
    char text[kept_digits + 32];
    if (length > max_token) {
        long_start(n);
        long_feed(n, begin, end);
    }
    const char* digits;
    const char* digits_end;
    bool negative;
    return split_sign_of(begin, end, length, n, text, &digits, &digits_end, &negative) &&
           real_of(digits, digits_end, negative, value) == scan_number;
}
