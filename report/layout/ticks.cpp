/*
 * Picks the step of an axis and writes its labels. choose_ticks tries steps from coarse to fine,
 * has ticks_for build each candidate and asks the caller's fits about it. A tick is kept as a
 * whole multiple of the step, not as a position, so tick_text can work out long labels in
 * integers, free of rounding. Both sides rely on exponent and halves describing the same step as
 * the floating-point one.
 */
#include "report/layout/ticks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The sign is added after rounding, and only if a digit other than 0 is left: -0.04 with one
// decimal gives "0.0".
std::string tick_label(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    bool zero = true;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p >= '1' && *p <= '9') zero = false;
    }
    return (value < 0 && !zero ? "\u2212" : "") + std::string(text);
}

std::string superscript(long n) {
    static const char* const digits[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                         "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    const std::string plain = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "\u207B" : "";
    for (char c : plain) out += digits[c - '0'];
    return out;
}

namespace {

bool scientific(const axis_ticks& t) { return t.exponent >= 6 || t.exponent <= -5; }

}  // namespace

std::string tick_text(const axis_ticks& t, long i) {
    if (!scientific(t)) return tick_label(t.value(i), t.decimals);
    // i times the step is i * halves * 5 tenths of 10^exponent: digits
    // times 10^power, exactly.
    const unsigned long long magnitude =
        i < 0 ? 0ULL - static_cast<unsigned long long>(i) : static_cast<unsigned long long>(i);
    // Zero has no leading digit to scale and would otherwise be written with a power of ten.
    if (magnitude == 0) return "0";
    // For a step of 2.5 × 10^8 halves is 5, so i = 4 gives 4 * 5 * 5 = 100 at power 7; dropping
    // the zeros leaves 1 at power 9. i = 3 gives 75, written 7.5 at power 8.
    std::string digits = std::to_string(magnitude * static_cast<unsigned long long>(t.halves) * 5);
    long power = t.exponent - 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back(), ++power;
    power += static_cast<long>(digits.size()) - 1;
    std::string text = i < 0 ? "\u2212" : "";
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    return text + " \u00D7 10" + superscript(power);
}

namespace {

// Whether the value is a whole number of steps, to a millionth of one.
bool on_a_tick(double value, double step) {
    const double steps = value / step;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

axis_ticks ticks_for(double lo, double hi, int exponent, int mantissa_index) {
    constexpr double mantissas[] = {1, 2, 2.5, 5};
    constexpr int minors[] = {5, 4, 5, 5};
    axis_ticks t;
    const double mantissa = mantissas[mantissa_index];
    t.step = mantissa * std::pow(10.0, exponent);
    // A tick within a millionth of a step of the end still stands on the axis.
    t.first = static_cast<long>(std::ceil(lo / t.step - 1e-6));
    t.last = static_cast<long>(std::floor(hi / t.step + 1e-6));
    // A mantissa of 2.5 needs one digit more than its power of ten: 0.25 has exponent -1 and two
    // decimals, while 25 has exponent 1 and none.
    t.decimals = std::max(0, -exponent + (mantissa == 2.5 ? 1 : 0));
    t.minor = minors[mantissa_index];
    t.exponent = exponent;
    // Twice the mantissa is whole even for 2.5, which keeps the labels' arithmetic in integers.
    t.halves = std::lround(2 * mantissa);
    return t;
}

}  // namespace

axis_ticks choose_ticks(double lo, double hi, const std::function<bool(const axis_ticks&)>& fits) {
    const int top = static_cast<int>(std::floor(std::log10(hi - lo)));
    axis_ticks best, ends, fallback;
    best.last = ends.last = fallback.last = -1;
    // A tie keeps the step found earlier, the coarser one: 5 labels stay ahead of 7.
    auto nearer_6 = [](const axis_ticks& t, const axis_ticks& than) {
        return than.count() <= 0 || std::labs(t.count() - 6) < std::labs(than.count() - 6);
    };
    for (int exponent = top + 1; exponent >= top - 3; --exponent) {
        for (int m = 3; m >= 0; --m) {
            const axis_ticks t = ticks_for(lo, hi, exponent, m);
            const long n = t.count();
            // The count is checked first, so fits is asked only about 2 to 50 labels.
            if (n < 2 || n > 50 || !fits(t)) continue;
            if (n >= 4 && n <= 8) {
                if (nearer_6(t, best)) best = t;
                if (on_a_tick(lo, t.step) && on_a_tick(hi, t.step) && nearer_6(t, ends)) ends = t;
            }
            if (n > fallback.count()) fallback = t;
        }
    }
    // Labels on both ends win even over a count nearer 6. From 0 to 7, if all fit, best keeps step
    // 2 with 4 labels, but step 1 with 8 reaches both ends and is returned.
    if (ends.count() > 0) return ends;
    return best.count() > 0 ? best : fallback;
}
