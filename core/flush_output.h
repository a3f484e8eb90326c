// Output that must reach its file before the program says anything on the
// error stream. The listing hands over its flush when it opens; every message
// written while it is open (a range error, a report of the record loop, the
// floating-point stop) calls flush_output first. The listing on disk then holds
// every line converted before the message, whatever becomes of the run after
// it: a stop, a signal, or an error stream whose reader has gone.
#pragma once

// flush(run_ends) pushes the output out; run_ends is true when the run ends
// right after it, without its normal end (which would report a failed write).
void flush_output_with(void (*flush)(bool run_ends));

// Calls the function last given to flush_output_with, if any.
void flush_output(bool run_ends);
