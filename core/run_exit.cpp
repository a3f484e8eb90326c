/*
 * Ends the process at once, without atexit handlers or static destructors.
 */
#include "core/run_exit.h"

#include <cstdlib>

void end_run_now(int status) { std::_Exit(status); }
