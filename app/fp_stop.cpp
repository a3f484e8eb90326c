#include "app/fp_stop.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/listing.h"
#include "app/run_exit.h"

void fp_stop_raised() {
    int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (raised & FE_INVALID) fp_stop("Domain");
    if (raised & FE_DIVBYZERO) fp_stop("Divide by 0");
    fp_stop("Overflow");
}

int64_t to_integer(long double v) {
    constexpr long double limit = 9223372036854775808.0L;  // 2^63
    if (!(v > -limit && v < limit)) fp_stop("Domain");
    // Round to nearest, then step toward zero where that went past v: the
    // same as a truncating conversion, without switching the x87 rounding
    // mode for every pixel.
    int64_t n = std::llrintl(v);
    if (v >= 0) {
        if (static_cast<long double>(n) > v) --n;
    } else if (static_cast<long double>(n) < v) {
        ++n;
    }
    return n;
}

void fp_range_error(const char* function_name) {
    std::fprintf(stderr, "%s: OVERFLOW error\n", function_name);
    std::feclearexcept(FE_OVERFLOW);
}

void fp_stop(const char* what) {
    listing_keep_on_stop();
    std::fprintf(stderr, "Floating point error: %s.\n", what);
    std::fflush(stderr);
    end_run_now(1);
}
