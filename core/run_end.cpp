/*
 * Ends the process, giving a replaceable hook the first turn.
 */
#include "core/run_end.h"

#include <cstdlib>

#include "core/run_reset.h"

static void (*end_hook)(int) = nullptr;  // set by end_run_with
RUN_VARIABLE(end_hook)

void end_run_with(void (*end)(int status)) { end_hook = end; }

void end_run(int status) {
    if (end_hook != nullptr) end_hook(status);
    // Also reached when a hook returns, which keeps end_run [[noreturn]].
    std::_Exit(status);
}
