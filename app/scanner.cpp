#include "app/scanner.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr char ctrl_z = 26;
constexpr size_t max_token = 256;  // longer tokens are no numbers, and need not be kept whole

FILE* source = nullptr;          // the file being scanned
char block[1 << 16];             // the current block of the file
size_t block_pos = 0;            // next unread byte in block
size_t block_end = 0;            // bytes in block
bool data_ended = false;         // end of file, Ctrl-Z or read error seen
int read_errno = 0;              // errno of a failed read
long line = 1;                   // line of the next unread byte
long token_line = 1;             // line on which the last token starts
char token[max_token + 1];       // the last token, NUL-terminated, cut at max_token
size_t token_length = 0;         // its full length, which may exceed max_token
char message_text[96];           // scan_token_for_message's result

bool fill_block() {
    if (data_ended) return false;
    block_pos = 0;
    // read(2) rather than fread: a pipe or FIFO hands over what it has without
    // waiting for a whole block.
    ssize_t got;
    do {
        got = ::read(fileno(source), block, sizeof block);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        if (got < 0) read_errno = errno;
        block_end = 0;
        data_ended = true;
        return false;
    }
    block_end = static_cast<size_t>(got);
    return true;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the next token into token; false at the end of the data.
bool next_token() {
    for (;;) {
        if (block_pos == block_end && !fill_block()) return false;
        char c = block[block_pos];
        if (c == ctrl_z) {
            data_ended = true;
            return false;
        }
        if (!is_space(c)) break;
        if (c == '\n') ++line;
        ++block_pos;
    }
    token_line = line;
    token_length = 0;
    for (;;) {
        if (block_pos == block_end && !fill_block()) break;
        char c = block[block_pos];
        if (c == ctrl_z) {
            data_ended = true;
            break;
        }
        if (is_space(c)) break;
        if (token_length < max_token) token[token_length] = c;
        ++token_length;
        ++block_pos;
        if (token_length > max_token) break;  // surely no number; the rest is never read
    }
    token[token_length < max_token ? token_length : max_token] = '\0';
    return true;
}

// The digits after an optional sign, with the sign; false when the token
// cannot be a decimal number at all ("inf", "nan", a word, a lone sign).
bool split_sign(const char** digits, bool* negative) {
    if (token_length > max_token) return false;
    const char* p = token;
    *negative = false;
    if (*p == '+' || *p == '-') {
        *negative = *p == '-';
        ++p;
    }
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
    *digits = p;
    return true;
}

template <typename real>
scan_result scan_real(real* value) {
    if (!next_token()) return scan_end_of_data;
    const char* digits;
    bool negative;
    if (!split_sign(&digits, &negative)) return scan_not_a_number;
    const char* end = token + token_length;
    real v{};
    auto [ptr, ec] = std::from_chars(digits, end, v, std::chars_format::general);
    if (ptr != end) return scan_not_a_number;
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range, or so small that it underflows: strto* tells which,
        // and gives the correctly rounded subnormal or zero for the latter.
        if constexpr (sizeof(real) == sizeof(float))
            v = std::strtof(digits, nullptr);
        else
            v = std::strtod(digits, nullptr);
        if (std::isinf(v)) return scan_not_a_number;
    } else if (ec != std::errc{}) {
        return scan_not_a_number;
    }
    *value = negative ? -v : v;
    return scan_number;
}

}  // namespace

void scan_start(FILE* file) {
    source = file;
    block_pos = block_end = 0;
    data_ended = false;
    read_errno = 0;
    line = token_line = 1;
    token[0] = '\0';
    token_length = 0;
}

scan_result scan_float(float* value) { return scan_real(value); }

scan_result scan_double(double* value) { return scan_real(value); }

scan_result scan_code(int32_t* value) {
    if (!next_token()) return scan_end_of_data;
    const char* p;
    bool negative;
    if (!split_sign(&p, &negative) || *p == '\0') return scan_not_a_number;
    int32_t magnitude = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return scan_not_a_number;
        if (magnitude <= 32768) magnitude = magnitude * 10 + (*p - '0');
    }
    int32_t v = negative ? -magnitude : magnitude;
    *value = (v < -32768 || v > 32767) ? 32768 : v;
    return scan_number;
}

long scan_line() { return token_line; }

const char* scan_token_for_message() {
    char* out = message_text;
    char* limit = message_text + sizeof message_text - 8;
    *out++ = '"';
    size_t shown = token_length < max_token ? token_length : max_token;
    bool cut = shown < token_length;
    for (size_t i = 0; i < shown; ++i) {
        if (out >= limit - 4) {
            cut = true;
            break;
        }
        unsigned char c = static_cast<unsigned char>(token[i]);
        if (c >= 32 && c < 127 && c != '"' && c != '\\')
            *out++ = static_cast<char>(c);
        else
            out += std::snprintf(out, 5, "\\x%02X", c);
    }
    if (cut) {
        std::memcpy(out, "...", 3);
        out += 3;
    }
    *out++ = '"';
    *out = '\0';
    return message_text;
}

int scan_read_errno() { return read_errno; }
