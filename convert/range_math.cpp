#include "convert/range_math.h"

#include <cfloat>
#include <cmath>

#include "app/fp_stop.h"

double range_exp(double x) {
    double r = std::exp(x);
    if (std::isinf(r)) {
        fp_range_error("exp");
        return DBL_MAX;
    }
    return r < DBL_MIN ? 0.0 : r;
}

double range_sinh(double x) {
    double r = std::sinh(x);
    if (std::isinf(r)) {
        fp_range_error("sinh");
        return x < 0 ? -DBL_MAX : DBL_MAX;
    }
    return r;
}

double range_cosh(double x) {
    double r = std::cosh(x);
    if (std::isinf(r)) {
        fp_range_error("cosh");
        return DBL_MAX;
    }
    return r;
}
