#include "convert/ray.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "convert/range_math.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_reset.h"
#include "core/run_state.h"

thread_local double ktb2;
RUN_VARIABLE(ktb2)
thread_local double kte2;
RUN_VARIABLE(kte2)
thread_local double v_k;
RUN_VARIABLE(v_k)

using ld = long double;

// Arithmetic between stored values is carried in long double (a 64-bit
// significand) and rounded to double where a value is stored: the listing's
// last digit depends on it. The constants are double literals, as in the
// formulas.
//
// The floating-point flags are read where an error can first show: after
// v_k, before a range error is reported, and before a converted segment is
// listed or drawn, where a non-finite result is what sends for them (see
// check_segment). In between, a trapped exception can only be followed by
// others of the same kind, so the message is the one of the first.

namespace {

thread_local bool quotient_formed = false;  // quotient holds v_zero / k of this run
RUN_VARIABLE(quotient_formed)
thread_local double quotient = 0;  // v_zero / k, formed at the run's first segment
RUN_VARIABLE(quotient)

// exp, sinh and cosh of the exponent of one pick, and its depth along the
// vertical ray. A pick shared by two segments is the end of one and the start
// of the next: its values are computed once, which saves 30% of the time of
// an unmigrated segment and 10% of a migrated one (bench/micro_ray.cpp:
// bm_ray against bm_ray_unshared, whose segments share no pick: 71 against
// 102 ns and 212 against 237 ns). A range error is reported again on every
// use, as if the function had been called.
struct pick_functions {
    bool used = false;  // the entry holds an exponent
    uint64_t key = 0;   // bits of the exponent; the same bits give the same values
    bool has_exp = false, has_sinh = false, has_cosh = false;
    bool exp_overflowed = false, sinh_overflowed = false, cosh_overflowed = false;
    bool has_depth = false;  // depth holds the pick's depth along the vertical ray
    double exp = 0, sinh = 0, cosh = 0;
    double depth = 0;
};

thread_local pick_functions picks[2];  // the start and end exponents of the segments last converted
RUN_VARIABLE(picks)
thread_local int last_used = 0;  // index in picks of the one used last
RUN_VARIABLE(last_used)

// The entry of an exponent. A new exponent takes the place of the entry not
// used last, so the start and end of the current segment are both kept.
pick_functions& pick(double exponent) {
    uint64_t key = std::bit_cast<uint64_t>(exponent);
    if (picks[last_used].used && picks[last_used].key == key) return picks[last_used];
    last_used = 1 - last_used;
    pick_functions& p = picks[last_used];
    if (!p.used || p.key != key) p = pick_functions{true, key};
    return p;
}

[[gnu::always_inline]] inline double value_of(double (*function)(double), const char* name,
                                              double exponent, bool& known, bool& overflowed,
                                              double& value) {
    if (!known) {
        value = function(exponent);
        overflowed = range_overflowed;
        known = true;
    } else if (overflowed) {
        fp_check();
        conversion_range_error(name);
    }
    return value;
}

[[gnu::always_inline]] inline double exp_of(pick_functions& p) {
    return value_of(range_exp, "exp", std::bit_cast<double>(p.key), p.has_exp, p.exp_overflowed,
                    p.exp);
}

[[gnu::always_inline]] inline double sinh_of(pick_functions& p) {
    return value_of(range_sinh, "sinh", std::bit_cast<double>(p.key), p.has_sinh, p.sinh_overflowed,
                    p.sinh);
}

[[gnu::always_inline]] inline double cosh_of(pick_functions& p) {
    return value_of(range_cosh, "cosh", std::bit_cast<double>(p.key), p.has_cosh, p.cosh_overflowed,
                    p.cosh);
}

// Ray angle at the end of the circular ray emerging at theta0, after one-way
// time kt / k: tan(theta / 2) = tan(theta0 / 2) e^(k t / 2).
[[gnu::always_inline]] inline double ray_angle(pick_functions& kt, double tan_half_theta0) {
    double product = static_cast<ld>(exp_of(kt)) * tan_half_theta0;
    return 2 * static_cast<ld>(std::atan(product));
}

// Depth along the vertical ray of a pick: (cosh + sinh - 1) v_zero / k. The
// end pick of one segment is the start pick of the next, whose depth is then
// the one computed (and checked) before; where sinh or cosh overflowed it is
// computed again, so that the range errors are reported again.
double vertical_depth(pick_functions& p) {
    if (p.has_depth) return p.depth;
    double cosh = cosh_of(p);
    double sinh = sinh_of(p);
    double depth = ((static_cast<ld>(cosh) + sinh) - 1) * v_k;
    if (!p.sinh_overflowed && !p.cosh_overflowed) {
        p.depth = depth;
        p.has_depth = true;
    }
    return depth;
}

// Ends the run if computing a segment raised a trapped exception. Its inputs
// are finite, it divides by nothing that can be zero, and rounding to nearest
// turns an overflow into an infinity that every later step keeps: its results
// are all finite exactly when nothing was raised, so the flags (whose reading
// waits for all the arithmetic before it) are read only when one is not.
[[gnu::always_inline]] inline void check_segment(double a, double b, double c = 0, double d = 0) {
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d)) [[likely]]
        return;
    if (fp_raised(a, b, c, d) != 0) fp_stop_raised();
}

[[gnu::always_inline]] inline void hand_over(representation which, double xs, double vs, double xe,
                                             double ve) {
    segments_to.segment(segments_to.context, which, xs, vs, xe, ve, output_flag != 0);
}

}  // namespace

void ray_start() {
    classic_counts = {};
    quotient_formed = false;
    picks[0].used = picks[1].used = false;
}

thread_local classic_tally classic_counts;
RUN_VARIABLE(classic_counts)

// The flags are clear on entry: every check that passes leaves them so, and
// the number scanner clears what its range errors raise. migrate: the
// migrated representation is converted too, where it is drawn.
[[gnu::always_inline]] static inline void convert_segment(float x1, float t1, float x2, float t2,
                                                          float v_zero, float k, bool migrate) {
    ktb2 = static_cast<double>(k) * t1 / 2;  // exact: a product of two floats fits a double
    kte2 = static_cast<double>(k) * t2 / 2;
    // v_zero and k are those of the velocity line, the same for the whole
    // run: their quotient is formed, and checked, at its first segment.
    if (!quotient_formed) [[unlikely]] {
        quotient = static_cast<ld>(v_zero) / k;
        fp_check(quotient);
        quotient_formed = true;
    }
    v_k = quotient;

    if (!migrate && !unmig && tim) {
        hand_over(representation::time, x1, t1, x2,
                  t2);  // the picks themselves: no arithmetic to check
        return;
    }
    pick_functions& start = pick(ktb2);
    pick_functions& end = pick(kte2);
    if (migrate) {
        // Emergence sine from the time dip; 0.001 keeps x1 = x2 from dividing by zero.
        double s = static_cast<ld>(v_zero) * ((static_cast<ld>(t2) - t1) / 2) /
                   ((static_cast<ld>(x2) - x1) + 0.001);
        ++classic_counts.migrated;
        if (s > 0.71 || s < -0.71) [[unlikely]]
            ++classic_counts.clamped;
        if (s > 0.71) s = 0.7;
        if (s < -0.71) s = -0.7;
        double theta0 = std::asin(s);
        double tan_half = std::tan(theta0 / 2);
        double theta_s = ray_angle(start, tan_half);
        double theta_e = ray_angle(end, tan_half);
        // Offsets and depths at both ends, each function used where the
        // formulas name it. A range error is reported after the arithmetic
        // before it has been checked, so the order of the steps stays as the
        // formulas give it; sine and cosine, which report nothing, are taken
        // first, so that no long double value is kept across a call.
        double sin_s = std::sin(theta_s), sin_e = std::sin(theta_e);
        double cos_s = std::cos(theta_s), cos_e = std::cos(theta_e);
        double sinh_s = sinh_of(start);
        double ds = static_cast<ld>(sinh_s) * v_k * sin_s;
        double sinh_e = sinh_of(end);
        double de = static_cast<ld>(sinh_e) * v_k * sin_e;
        double cosh_s = cosh_of(start);
        sinh_s = sinh_of(start);
        double zs = ((static_cast<ld>(cosh_s) + static_cast<ld>(sinh_s) * cos_s) - 1) * v_k;
        double cosh_e = cosh_of(end);
        sinh_e = sinh_of(end);
        double ze = ((static_cast<ld>(cosh_e) + static_cast<ld>(sinh_e) * cos_e) - 1) * v_k;
        double xs = x1 - static_cast<ld>(ds);
        double xe = x2 - static_cast<ld>(de);
        check_segment(xs, zs, xe, ze);
        hand_over(representation::migrated, xs, zs, xe, ze);
    }
    if (unmig) {
        double zs = vertical_depth(start);
        double ze = vertical_depth(end);
        check_segment(zs, ze);
        hand_over(representation::unmigrated, x1, zs, x2, ze);
    }
    if (tim) hand_over(representation::time, x1, t1, x2, t2);
}

[[gnu::noinline]] void ray(float x1, float t1, float x2, float t2, float v_zero, float k) {
    convert_segment(x1, t1, x2, t2, v_zero, k, mig != 0);
}

void ray_vertical(float x1, float t1, float x2, float t2, float v_zero, float k) {
    convert_segment(x1, t1, x2, t2, v_zero, k, false);
}
