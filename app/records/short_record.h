// What both readers of the horizon file take in place: the class of each
// byte, and a start or point record of short decimals. The text read is
// followed in memory by a NUL, which ends every loop here and no token.
// For app/scanner.cpp and app/block_scan.cpp only, in an unnamed namespace:
// each inlines its own copy on its hot path, and no name leaves the two.
#pragma once

#include <bit>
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

inline bool is_digit(char c) { return static_cast<unsigned>(c - '0') < 10; }

// The decimal at p (past its sign) of up to 19 digits, an exponent allowed,
// whose value lies well within the normal floats: m 10^e formed in double
// with one rounding (two where m passes 2^53) lies within two units of its
// last place of the value, so where it is farther than that from a point
// halfway between two floats, both round to the same float, which is what
// the general path gives. The rest ("2.5x", a tie, 1e-40) is left to the
// general path: nullptr. Other programs write such numbers ("7.847e+00",
// "3.39042"); on the general path they took a quarter of a run on their files
// (bench/listing_floor.sh, mixed, -u -o: one thread from 0.52 to 0.37 s, 11
// threads 9% shorter).
[[gnu::noinline]] inline const char* wide_number(const char* p, bool negative, float* value) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* first = p;
    uint64_t mantissa = 0;
    int fraction_digits = 0;
    for (; is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    int digits = static_cast<int>(p - first);
    if (*p == '.') {
        const char* fraction = ++p;
        for (; is_digit(*p) && digits + (p - fraction) < 20; ++p)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        fraction_digits = static_cast<int>(p - fraction);
        digits += fraction_digits;
    }
    if (digits == 0 || digits > 19 || is_digit(*p)) return nullptr;
    int exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool below = *p == '-';
        if (below || *p == '+') ++p;
        const char* exponent_digits = p;
        for (; is_digit(*p) && p - exponent_digits < 3; ++p) exponent = exponent * 10 + (*p - '0');
        if (p == exponent_digits || is_digit(*p)) return nullptr;
        if (below) exponent = -exponent;
    }
    if (class_of(*p) == token_byte) return nullptr;
    const int power = exponent - fraction_digits;
    if (power < -22 || power > 22) return nullptr;
    double v = static_cast<double>(mantissa);
    v = power >= 0 ? v * powers[power] : v / powers[-power];
    if (mantissa != 0 && !(v > 1e-30 && v < 1e30)) return nullptr;
    const uint64_t low = std::bit_cast<uint64_t>(v) & ((uint64_t{1} << 29) - 1);
    const uint64_t halfway = uint64_t{1} << 28;
    if ((low > halfway ? low - halfway : halfway - low) <= 4) return nullptr;
    const auto f = static_cast<float>(v);
    *value = negative ? -f : f;
    return p;
}

// A decimal token at p that ends within the block: its end, or nullptr. Up to
// seven digits before and after the point and at most ten decimals, as
// short_value takes, are read here; longer ones and those with an exponent by
// wide_number. The NUL after the block ends every loop, and no token.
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
    if (digits == 0) return nullptr;
    if (digits > 7 || scale < -10 || class_of(*p) == token_byte) [[unlikely]]
        return wide_number(first, negative, value);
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
