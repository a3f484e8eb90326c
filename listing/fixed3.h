// Fixed-point text with three decimals, exactly as printf's "%.3f" writes it
// (round half to even on the binary value, "-0.000" for negatives that round
// to zero, never an exponent), but without printf's cost.
#pragma once

// Room needed for any double: 309 integer digits, sign, point, decimals.
constexpr int fixed3_max_length = 320;

// Writes v at out (no terminator); returns the end of what was written.
char* format_fixed3(char* out, double v);
