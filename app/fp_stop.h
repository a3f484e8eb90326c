// The floating-point stop. The program's own arithmetic never runs with traps
// enabled (the window libraries raise invalid operations of their own);
// instead the status flags are read wherever a result is stored, and an
// invalid operation, a division by zero or an overflow since the last check
// ends the run with "Floating point error: ...". Underflow and inexact pass.
#pragma once

#include <cstdint>

// Clears the status flags: called before a stretch of checked arithmetic, since
// reading numbers and writing text may leave flags of their own behind.
void fp_begin();

// Ends the run if the arithmetic since fp_begin raised one of the trapped
// exceptions.
void fp_check();

// v, once the flags show that computing it raised nothing trapped.
inline double stored(double v) {
    fp_check();
    return v;
}

// Truncation toward zero; a value of magnitude 2^63 or more (or not a number)
// is an invalid operation and stops the run with "Domain".
int64_t to_integer(long double v);

// Writes "NAME: OVERFLOW error" for exp, sinh or cosh whose result left the
// double range; the caller then carries on with the largest finite double.
void fp_range_error(const char* function_name);

// Ends the run with "Floating point error: WHAT.", status 1, keeping every
// listing line written so far.
[[noreturn]] void fp_stop(const char* what);
