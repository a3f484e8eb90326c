#include "core/flush_output.h"

static void (*flush_before_message)(bool) = nullptr;  // set by flush_output_with

void flush_output_with(void (*flush)(bool run_ends)) { flush_before_message = flush; }

void flush_output(bool run_ends) {
    if (flush_before_message != nullptr) flush_before_message(run_ends);
}
