/*
 * Hands segments and events to the calling thread's sink through function pointers; until one is
 * set, range errors are still reported and the rest is dropped.
 */
#include "convert/segment_sink.h"

#include <cfenv>

#include "convert/horizon_picks.h"
#include "core/fp_stop.h"
#include "core/run_reset.h"

namespace {

void take_no_segment(void*, representation, double, double, double, double, bool) {}
void take_nothing(void*) {}
void say_range_error(void*, const char* function_name) { fp_range_error(function_name); }

}  // namespace

thread_local segment_sink segments_to = {nullptr, take_no_segment, take_nothing, take_nothing,
                                         say_range_error};
RUN_VARIABLE(segments_to)

void conversion_horizon_start() {
    if (migration.picks) {
        // Called before the number moves on, so that it still sees the old horizon's.
        picks_end_horizon();
        ++picks_now.horizon;
    }
    segments_to.horizon_start(segments_to.context);
}

void conversion_records_end() {
    if (migration.picks) picks_end_horizon();
    segments_to.records_end(segments_to.context);
}

void conversion_range_error(const char* function_name) {
    segments_to.range_error(segments_to.context, function_name);
    // Left set, the flag would make a later fp_check stop the run for an overflow already handled.
    std::feclearexcept(FE_OVERFLOW);
}
