/*
 * Acts on a floating-point event once it has been found: a stop ends the run, a range error is
 * reported and returns. Both look at fp_ahead first, and throw before anything is recorded or
 * written. Otherwise flush_output runs before the message goes to stderr, except in a quiet stop,
 * which goes straight to end_run.
 */
#include "core/fp_stop.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

#include "core/exit_status.h"
#include "core/flush_output.h"
#include "core/run_end.h"
#include "core/run_reset.h"

void fp_stop_raised() {
    int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    // fp_stop does not return, so the order decides: invalid and overflow together are reported as
    // "Domain".
    if (raised & FE_INVALID) fp_stop("Domain");
    if (raised & FE_DIVBYZERO) fp_stop("Divide by 0");
    fp_stop("Overflow");
}

thread_local bool fp_ahead = false;
RUN_VARIABLE(fp_ahead)
thread_local const char* fp_stop_what = nullptr;
RUN_VARIABLE(fp_stop_what)
bool fp_stop_quiet = false;
RUN_VARIABLE(fp_stop_quiet)

void fp_stop_domain() { fp_stop("Domain"); }

void fp_say_range_error(const char* function_name) {
    std::fprintf(stderr, "%s: OVERFLOW error\n", function_name);
}

void fp_range_error(const char* function_name) {
    if (fp_ahead) throw fp_ahead_event{};
    (void)flush_output();  // a failed write is reported when the listing closes
    fp_say_range_error(function_name);
    std::feclearexcept(FE_OVERFLOW);
}

void fp_stop(const char* what) {
    if (fp_ahead) throw fp_ahead_event{};
    // Stored before end_run, whose hook may leave by a throw.
    fp_stop_what = what;
    if (fp_stop_quiet) end_run(status_failed);
    // The run ends here, without the close that would report a failed write.
    result flushed = flush_output();
    if (!flushed.ok()) std::fprintf(stderr, "%s\n", said(flushed).c_str());
    std::fprintf(stderr, "Floating point error: %s.\n", what);
    std::fflush(stderr);
    end_run(status_failed);
}
