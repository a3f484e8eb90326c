// The end of a run that skips the normal end of the run: open streams are
// neither flushed nor closed by it (what must be kept is pushed out first).
#pragma once

[[noreturn]] void end_run_now(int status);
