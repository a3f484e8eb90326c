/*
 * Passes run_ends on to the one function registered, and does nothing while there is none.
 */
#include "core/keep_output.h"

static void (*keep_before_message)(bool) = nullptr;  // set by keep_output_with

void keep_output_with(void (*keep)(bool run_ends)) { keep_before_message = keep; }

void keep_output(bool run_ends) {
    if (keep_before_message != nullptr) keep_before_message(run_ends);
}
