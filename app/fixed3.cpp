#include "app/fixed3.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Below this magnitude v * 1000 is below 2^63: an integer count of
// thousandths. The product is exact in long double (53 + 7 significant bits
// fit 64), so rounding it to an integer is the correctly rounded result.
constexpr double exact_limit = 9.2e15;

char* format_fixed3(char* out, double v) {
    if (!(std::fabs(v) < exact_limit)) {
        int n = std::snprintf(out, fixed3_max_length, "%.3f", v);
        return out + n;
    }
    long long thousandths = std::llrintl(static_cast<long double>(v) * 1000);  // ties to even
    uint64_t n = static_cast<uint64_t>(thousandths < 0 ? -thousandths : thousandths);
    if (std::signbit(v)) *out++ = '-';
    char digits[24];
    char* p = digits + sizeof digits;
    for (int i = 0; i < 3; ++i) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    size_t length = static_cast<size_t>(digits + sizeof digits - p);
    std::memcpy(out, p, length);
    return out + length;
}
