#include "report/layout/ticks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string tick_label(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    bool zero = true;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p >= '1' && *p <= '9') zero = false;
    }
    return (value < 0 && !zero ? "\u2212" : "") + std::string(text);
}

namespace {

axis_ticks ticks_for(double lo, double hi, int exponent, int mantissa_index) {
    constexpr double mantissas[] = {1, 2, 2.5, 5};
    constexpr int minors[] = {5, 4, 5, 5};
    axis_ticks t;
    const double mantissa = mantissas[mantissa_index];
    t.step = mantissa * std::pow(10.0, exponent);
    // A tick within a millionth of a step of the end still stands on the axis.
    t.first = static_cast<long>(std::ceil(lo / t.step - 1e-6));
    t.last = static_cast<long>(std::floor(hi / t.step + 1e-6));
    t.decimals = std::max(0, -exponent + (mantissa == 2.5 ? 1 : 0));
    t.minor = minors[mantissa_index];
    return t;
}

}  // namespace

axis_ticks choose_ticks(double lo, double hi, const std::function<bool(const axis_ticks&)>& fits) {
    const int top = static_cast<int>(std::floor(std::log10(hi - lo)));
    axis_ticks best, fallback;
    best.last = fallback.last = -1;
    for (int exponent = top + 1; exponent >= top - 3; --exponent) {
        for (int m = 3; m >= 0; --m) {
            const axis_ticks t = ticks_for(lo, hi, exponent, m);
            const long n = t.count();
            if (n < 2 || n > 50 || !fits(t)) continue;
            if (n >= 4 && n <= 8 &&
                (best.count() <= 0 || std::labs(n - 6) < std::labs(best.count() - 6))) {
                best = t;
            }
            if (n > fallback.count()) fallback = t;
        }
    }
    return best.count() > 0 ? best : fallback;
}
