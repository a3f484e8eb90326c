/*
 * Defines the run-wide variables and passes each to RUN_VARIABLE; one added here needs its own
 * such line too.
 */
#include "core/run_state.h"

#include "core/run_reset.h"

int16_t unmig = 0;
int16_t mig = 0;
int16_t tim = 0;
int16_t output_file = 0;
thread_local int16_t output_flag = 0;
thread_local int64_t horizon_now = 0;
RUN_VARIABLE(horizon_now)

FILE* f1 = nullptr;
FILE* f2 = nullptr;

double top_left = 0;

char msg[82];

// Empty rather than null, so that printing a name before it is set stays valid.
const char* horizon_name = "";
const char* listing_name = "";

RUN_VARIABLE(unmig)
RUN_VARIABLE(mig)
RUN_VARIABLE(tim)
RUN_VARIABLE(output_file)
RUN_VARIABLE(output_flag)
RUN_VARIABLE(f1)
RUN_VARIABLE(f2)
RUN_VARIABLE(top_left)
RUN_VARIABLE(msg)
RUN_VARIABLE(horizon_name)
RUN_VARIABLE(listing_name)
