#include "core/flush_output.h"

static result (*flush_before_message)() = nullptr;  // set by flush_output_with

void flush_output_with(result (*flush)()) { flush_before_message = flush; }

result flush_output() {
    if (flush_before_message == nullptr) return success();
    return flush_before_message();
}
