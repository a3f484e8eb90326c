// Output that must reach its file before the program says anything on the
// error stream. The listing hands over its flush when it opens; every message
// written while it is open (a range error, a report of the record loop, the
// floating-point stop) calls flush_output first. The listing on disk then holds
// every line converted before the message, whatever becomes of the run after
// it: a stop, a signal, or an error stream whose reader has gone.
#pragma once

#include "core/result.h"

// flush() pushes the output out; a failed write is its failure (which is
// reported again, or for the first time, when the output is closed).
void flush_output_with(result (*flush)());

// Calls the function last given to flush_output_with, if any.
result flush_output();
