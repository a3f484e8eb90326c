#include "core/fp_stop.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

#include "core/exit_status.h"
#include "core/flush_output.h"
#include "core/run_end.h"

void fp_stop_raised() {
    int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (raised & FE_INVALID) fp_stop("Domain");
    if (raised & FE_DIVBYZERO) fp_stop("Divide by 0");
    fp_stop("Overflow");
}

thread_local bool fp_ahead = false;

void fp_stop_domain() { fp_stop("Domain"); }

void fp_range_error(const char* function_name) {
    if (fp_ahead) throw fp_unusual{};
    flush_output(false);
    std::fprintf(stderr, "%s: OVERFLOW error\n", function_name);
    std::feclearexcept(FE_OVERFLOW);
}

void fp_stop(const char* what) {
    if (fp_ahead) throw fp_unusual{};
    flush_output(true);
    std::fprintf(stderr, "Floating point error: %s.\n", what);
    std::fflush(stderr);
    end_run(status_failed);
}
