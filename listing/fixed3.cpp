#include "listing/fixed3.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Below this magnitude v * 1000 is below 2^63: an integer count of
// thousandths, rounded from the exact binary value.
constexpr double exact_limit = 9.2e15;

// v * 1000 rounded to an integer, ties to even, for |v| < exact_limit. With
// v = m 2^e, m * 1000 fits 64 bits, so the rounding is done on integers.
static uint64_t thousandths_of(double v) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    uint64_t product = m * 1000;
    if (e >= 0) return product << e;
    int shift = -e;
    if (shift >= 64) return 0;  // below 2^-11: far below one half
    uint64_t whole = product >> shift;
    uint64_t rest = product & ((uint64_t{1} << shift) - 1);
    uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    return whole;
}

char* format_fixed3(char* out, double v) {
    if (!(std::fabs(v) < exact_limit)) {
        int n = std::snprintf(out, fixed3_max_length, "%.3f", v);
        return out + n;
    }
    uint64_t n = thousandths_of(v);
    if (std::signbit(v)) *out++ = '-';
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint64_t fraction = n % 1000, whole = n / 1000;
    int whole_digits = 1;
    for (uint64_t limit = 10; whole_digits < 16 && whole >= limit; limit *= 10) ++whole_digits;
    char* end = out + whole_digits + 4;
    char* p = end - 4;
    p[0] = '.';
    p[1] = static_cast<char>('0' + fraction / 100);
    std::memcpy(p + 2, pairs + 2 * (fraction % 100), 2);
    while (whole >= 100) {
        p -= 2;
        std::memcpy(p, pairs + 2 * (whole % 100), 2);
        whole /= 100;
    }
    if (whole >= 10) {
        std::memcpy(p - 2, pairs + 2 * whole, 2);
    } else {
        p[-1] = static_cast<char>('0' + whole);
    }
    return end;
}
