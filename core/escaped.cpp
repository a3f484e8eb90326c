/*
 * Builds printable text byte by byte; the result can be four times as long as the input.
 */
#include "core/escaped.h"

size_t escape_byte(unsigned char c, char* out) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
        *out = static_cast<char>(c);
        return 1;
    }
    constexpr char digits[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    // High four bits first: byte 10 gives digits[0], then digits[10], so \x0A.
    out[2] = digits[c >> 4];
    out[3] = digits[c & 15];
    return 4;
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char bytes[4];
    for (char c : text) out.append(bytes, escape_byte(static_cast<unsigned char>(c), bytes));
    return out;
}
