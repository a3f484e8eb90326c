// The exit statuses of a run, named once.
#pragma once

constexpr int status_done = 0;    // the run did all it was asked
constexpr int status_failed = 1;  // a file, the graphics, the data or the arithmetic failed
constexpr int status_usage = 2;   // the command line was not one the program takes
// A run ended by a signal re-raises it, so that its parent sees the signal
// and a shell reports 128 + its number; nothing here names that status.
