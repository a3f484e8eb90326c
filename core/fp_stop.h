// The floating-point stop. The program's own arithmetic never runs with traps
// enabled (the window libraries raise invalid operations of their own);
// instead the status flags are read wherever a result is stored, and an
// invalid operation, a division by zero or an overflow since the last check
// ends the run with "Floating point error: ...". Underflow and inexact pass.
#pragma once

#include <cfenv>

// Clears the status flags: called before a stretch of checked arithmetic, since
// other code (reading numbers, say) may leave flags of its own behind.
inline void fp_begin() {
#if defined(__x86_64__)
    unsigned int sse;
    asm volatile("fnclex");
    asm volatile("stmxcsr %0" : "=m"(sse));
    sse &= ~0x3fu;
    asm volatile("ldmxcsr %0" : : "m"(sse));
#else
    std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// The trapped exceptions raised since the flags were last clear, read once
// the values given have been computed (so that no later arithmetic is moved
// ahead of the reading). Reads both the x87 and the SSE flags.
inline int fp_raised(double a = 0, double b = 0, double c = 0, double d = 0) {
    constexpr int trapped = 0x01 | 0x04 | 0x08;  // invalid, divide by zero, overflow
#if defined(__x86_64__)
    unsigned short x87;
    unsigned int sse;
    asm volatile("fnstsw %0" : "=am"(x87) : "x"(a), "x"(b), "x"(c), "x"(d));
    asm volatile("stmxcsr %0" : "=m"(sse) : "x"(a), "x"(b), "x"(c), "x"(d));
    return (x87 | sse) & trapped;
#else
    (void)(a + b + c + d);
    return std::fetestexcept(trapped);
#endif
}

// Ends the run with the message for the exceptions raised.
[[noreturn]] void fp_stop_raised();

// Ends the run if computing the values raised one of the trapped exceptions.
inline void fp_check(double a = 0, double b = 0, double c = 0, double d = 0) {
    if (fp_raised(a, b, c, d) != 0) fp_stop_raised();
}

// v, once the flags show that computing it raised nothing trapped.
inline double checked(double v) {
    fp_check(v);
    return v;
}

// Ends the run with "Domain": an invalid operation found by a check of the
// program's own, such as a real too large for an integer.
[[noreturn]] void fp_stop_domain();

// Writes "NAME: OVERFLOW error" for exp, sinh or cosh whose result left the
// double range, after flush_output(); the caller then carries on with the
// largest finite double.
void fp_range_error(const char* function_name);

// The message of fp_range_error alone, for a range error kept by a thread
// that converted ahead, said in its turn.
void fp_say_range_error(const char* function_name);

// Ends the run with "Floating point error: WHAT.", status_failed, after
// flush_output(), so that every listing line written before the stop is kept.
[[noreturn]] void fp_stop(const char* what);

// The WHAT of this thread's last stop, for a caller whose end_run hook throws
// (core/run_end.h) and passes the message on; null before any stop.
extern thread_local const char* fp_stop_what;

// Set by a library caller, for the call it has in hand, when it raises the
// stop as an error of its own: the stop then writes nothing. Not
// thread_local: a library's thread-local variables are few (python/CMakeLists.txt).
extern bool fp_stop_quiet;

// On a thread that converts ahead of the run, where nothing may be said or
// ended: a stop there, or a range error said there, throws fp_ahead_event
// instead, and the
// work in hand is done again on the run's own path, which says it. That is
// no failure of the run, only a block left to the reading one by one.
extern thread_local bool fp_ahead;
struct fp_ahead_event {};
