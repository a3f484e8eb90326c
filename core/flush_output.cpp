/*
 * Keeps one flush function, shared by all threads, and runs it on request; with none set, flushing
 * succeeds.
 */
#include "core/flush_output.h"

#include "core/run_reset.h"

static result (*flush_before_message)() = nullptr;  // set by flush_output_with
RUN_VARIABLE(flush_before_message)

void flush_output_with(result (*flush)()) { flush_before_message = flush; }

result flush_output() {
    if (flush_before_message == nullptr) return success();
    return flush_before_message();
}
