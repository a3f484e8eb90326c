// Axis ticks at nice steps, and their labels.
#pragma once

#include <functional>
#include <string>

struct axis_ticks {
    double step = 0;  // between major ticks: 1, 2, 2.5 or 5 times a power of ten
    long first = 0;   // the major ticks stand at i * step, first <= i <= last
    long last = -1;
    int decimals = 0;  // the labels' digits after the point
    int minor = 0;     // minor intervals in a major step
    int exponent = 0;  // step is halves times 10^exponent / 2
    long halves = 2;   // 2, 4, 5 or 10

    long count() const { return last - first + 1; }
    double value(long i) const { return static_cast<double>(i) * step; }
};

// The number as a label: decimals digits after the point, the minus sign
// U+2212 where it is negative, never "−0".
std::string tick_label(double value, int decimals);

// The exponent in superscript digits, with the superscript minus: "⁻¹²".
std::string superscript(long n);

// The label of major tick i: in decimals, or where those would run long
// (steps from 10^6 up or under 10^-4) as "2.5 × 10⁸", exactly the tick's
// multiple of the step.
std::string tick_text(const axis_ticks& t, long i);

// The major and minor ticks for an axis from lo to hi (lo < hi): the step
// whose labels number 4 to 8 among those for which fits says the labels do
// not touch, labels on both ends where there is such a step, else nearest 6
// labels; failing that, the most labels that fit, at least two. count() is 0
// when no step fits.
axis_ticks choose_ticks(double lo, double hi, const std::function<bool(const axis_ticks&)>& fits);
