#include "convert/range_math.h"

#include <cfloat>
#include <cmath>

#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_reset.h"

thread_local bool range_overflowed = false;
RUN_VARIABLE(range_overflowed)

// Arguments beyond this may leave the double range. Before a range error is
// reported, the arithmetic leading up to the call is checked, so that the
// error that came first is the one that ends the run.
constexpr double near_range_limit = 709.0;

static double report(const char* name, double replacement) {
    conversion_range_error(name);
    range_overflowed = true;
    return replacement;
}

double range_exp(double x) {
    range_overflowed = false;
    if (x > near_range_limit) fp_check();
    double r = std::exp(x);
    if (std::isinf(r)) return report("exp", DBL_MAX);
    return r < DBL_MIN ? 0.0 : r;
}

double range_sinh(double x) {
    range_overflowed = false;
    if (std::fabs(x) > near_range_limit) fp_check();
    double r = std::sinh(x);
    if (std::isinf(r)) return report("sinh", x < 0 ? -DBL_MAX : DBL_MAX);
    return r;
}

double range_cosh(double x) {
    range_overflowed = false;
    if (std::fabs(x) > near_range_limit) fp_check();
    double r = std::cosh(x);
    if (std::isinf(r)) return report("cosh", DBL_MAX);
    return r;
}
