// What both readers of the horizon file take in place: the class of each
// byte, and a start or point record of short decimals. The text read is
// followed in memory by a NUL, which ends every loop here and no token.
// For app/scanner.cpp and app/block_scan.cpp only, in an unnamed namespace:
// each inlines its own copy on its hot path, and no name leaves the two.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace {

// What a byte is to the readers.
enum : unsigned char { token_byte, space_byte, line_end_byte, ctrl_z_byte };

constexpr auto byte_classes = [] {
    struct table {
        unsigned char of[256];
    } t{};
    for (unsigned char& c : t.of) c = token_byte;
    for (char c : {' ', '\t', '\r', '\v', '\f'}) t.of[static_cast<unsigned char>(c)] = space_byte;
    t.of[10] = line_end_byte;  // '\n'
    t.of[26] = ctrl_z_byte;
    return t;
}();

inline unsigned char class_of(char c) { return byte_classes.of[static_cast<unsigned char>(c)]; }

// The blanks and line ends from p on; stops at anything else, the NUL after
// the block included.
inline const char* skip_blanks(const char* p, long* lines) {
    for (;;) {
        unsigned char c = class_of(*p);
        if (c == line_end_byte) {
            ++*lines;
        } else if (c != space_byte) {
            return p;
        }
        ++p;
    }
}

// mantissa / 10^decimals correctly rounded to float, for a mantissa below
// 10^7 and at most ten decimals. The product with the double nearest
// 10^-decimals lies within 2^-52 of the quotient, and no such quotient lies
// that close to a point halfway between two floats, so rounding the product
// rounds the quotient (checked for every such mantissa and count); it takes
// about half the time of a division.
inline float short_value(uint32_t mantissa, int decimals) {
    static constexpr double tenths[] = {1e0,  1e-1, 1e-2, 1e-3, 1e-4, 1e-5,
                                        1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
    return static_cast<float>(mantissa * tenths[decimals]);
}

// A short decimal token at p that ends within the block: up to seven digits
// before and after the point and at most ten decimals, as short_value takes,
// and no more ("1e5", "2.5x" are left to the general path). Its end, or
// nullptr. The NUL after the block ends every loop, and no token.
inline const char* quick_number(const char* p, float* value) {
    bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    const char* first = p;
    uint32_t mantissa = 0;  // may wrap on long digit runs, which are refused below
    while (static_cast<unsigned>(*p - '0') < 10) mantissa = mantissa * 10 + (*p++ - '0');
    int whole_digits = static_cast<int>(p - first);
    int scale = 0;
    if (*p == '.') {
        const char* fraction = ++p;
        while (static_cast<unsigned>(*p - '0') < 10) mantissa = mantissa * 10 + (*p++ - '0');
        scale = static_cast<int>(fraction - p);
    }
    int digits = whole_digits - scale;
    if (digits == 0 || digits > 7 || scale < -10) return nullptr;
    if (class_of(*p) == token_byte) return nullptr;
    float v = short_value(mantissa, -scale);
    *value = negative ? -v : v;
    return p;
}

// The record at p, its first token: a start or point record of short
// decimals. The end of its t token, or nullptr; *t_start is where t begins.
[[gnu::always_inline]] inline const char* short_record(const char* p, long* lines, int32_t* code,
                                                       float* x, float* t, const char** t_start) {
    if ((*p != '0' && *p != '1') || class_of(p[1]) == token_byte) return nullptr;
    *code = *p - '0';
    p = quick_number(skip_blanks(p + 1, lines), x);
    if (p == nullptr) return nullptr;
    *t_start = skip_blanks(p, lines);
    return quick_number(*t_start, t);
}

}  // namespace
