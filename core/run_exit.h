// The end of a run that skips the normal end of the run: open streams are
// neither flushed nor closed by it (what must be kept is pushed out first).
#pragma once

// Defined alone in run_exit.cpp so that a program linking the library can
// bring its own: the fuzz target returns to the fuzzer from here instead of
// ending the process, and the library's definition is then not linked.
[[noreturn]] void end_run_now(int status);
