// The listing's fixed-point formatter must write what printf's "%.3f" writes,
// for every double: random magnitudes, exact halfway values, the edges of the
// fast path and the values printf treats specially.
#include "listing/fixed3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

std::string ours(double v) {
    char text[fixed3_max_length + 1];
    char* end = format_fixed3(text, v);
    return std::string(text, end);
}

std::string printf_text(double v) {
    char text[fixed3_max_length + 1];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

TEST(fixed3, agrees_with_printf_on_chosen_values) {
    const double values[] = {0.0,
                             -0.0,
                             0.0004,
                             -0.0004,
                             0.0005,
                             0.0015,
                             0.0625,
                             -0.0625,
                             0.1875,
                             1136.102,
                             -12.5,
                             1e6,
                             1234567.5,
                             9.2e15,
                             -9.2e15,
                             9.19999e15,
                             4.5035996273704955e15,
                             1e30,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             5e-324,
                             999.9995,
                             999.9994999999999,
                             9999.9995,
                             99999.9994,
                             99999.9995,
                             -99999.9996,
                             100000.0};
    for (double v : values) EXPECT_EQ(ours(v), printf_text(v)) << v;
}

TEST(fixed3, agrees_with_printf_on_halfway_values) {
    // v * 1000 is an integer plus one half exactly when v is an odd multiple of 1/16.
    for (long long i = -2000000; i <= 2000000; i += 7) {
        double v = (2.0 * static_cast<double>(i) + 1) / 16;
        ASSERT_EQ(ours(v), printf_text(v)) << v;
        double big = v * 1099511627776.0;  // still halfway? only if exact; compare anyway
        ASSERT_EQ(ours(big), printf_text(big)) << big;
    }
}

TEST(fixed3, agrees_with_printf_on_random_doubles) {
    std::mt19937_64 random(20261223);
    std::uniform_real_distribution<double> exponent(-12, 17);
    for (int i = 0; i < 1000000; ++i) {
        double v = std::pow(10.0, exponent(random)) * (random() & 1 ? -1 : 1);
        ASSERT_EQ(ours(v), printf_text(v)) << v;
        double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) {
            ASSERT_EQ(ours(bits), printf_text(bits)) << bits;
        }
        double near = std::round(v * 1000) / 1000 + 0.0005;  // next to a halfway value
        ASSERT_EQ(ours(near), printf_text(near)) << near;
    }
}

}  // namespace
