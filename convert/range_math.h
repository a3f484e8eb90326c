// exp, sinh and cosh with the range rule of the conversion: a result beyond the
// largest finite double is reported ("exp: OVERFLOW error") and replaced by
// the largest finite double (with the sign of the argument for sinh); an exp
// result below the smallest normal double is 0.
#pragma once

// True when the last call of one of them on this thread left the range.
extern thread_local bool range_overflowed;

double range_exp(double x);
double range_sinh(double x);
double range_cosh(double x);
