// The end of a run that skips its normal end: open streams are neither
// flushed nor closed by it (what must be kept is pushed out first). Below
// app/main.cpp nothing else ends the process.
#pragma once

// Ends the run with the exit status given: std::_Exit, unless a caller that
// must not end (the fuzz target, a library caller) has set a hook of its own,
// which throws instead. A hook that returns all the same ends the process.
[[noreturn]] void end_run(int status);

// Sets the hook end_run calls; null brings back std::_Exit.
void end_run_with(void (*end)(int status));
