// The baseline's conversion: convert/ray.cpp as of commit 9dfb0c7, each mathematics
// function called where the formulas name it. Keep it as it is: it is what
// hzplot is measured against. It sets the program's ktb2, kte2 and v_k as
// ray does.
#include <cmath>

#include "bench/baseline/baseline.h"
#include "convert/range_math.h"
#include "convert/ray.h"
#include "core/fp_stop.h"
#include "core/run_state.h"
#include "display/plot.h"

// Arithmetic between stored values is carried in long double (a 64-bit
// significand) and rounded to double where a value is stored: the listing's
// last digit depends on it. The constants are double literals, as in the
// formulas.

// Ray angle at the end of the circular ray emerging at theta0, after one-way
// time kt / k: tan(theta / 2) = tan(theta0 / 2) e^(k t / 2).
static double ray_angle(double kt, double tan_half_theta0) {
    double product = checked(static_cast<long double>(range_exp(kt)) * tan_half_theta0);
    return checked(2 * static_cast<long double>(std::atan(product)));
}

static void hand_over(double xs, double vs, double xe, double ve, int colour) {
    if (output_file) {
        if (output_flag) fprintf_point(xs, vs);
        fprintf_point(xe, ve);
    }
    plot(xs, vs, xe, ve, colour);
}

void plain_ray(float x1, float t1, float x2, float t2, float v_zero, float k) {
    using ld = long double;
    fp_begin();
    ktb2 = checked(static_cast<ld>(k) * t1 / 2);
    kte2 = checked(static_cast<ld>(k) * t2 / 2);
    v_k = checked(static_cast<ld>(v_zero) / k);

    if (mig) {
        // Emergence sine from the time dip; 0.001 keeps x1 = x2 from dividing by zero.
        double s = checked(static_cast<ld>(v_zero) * ((static_cast<ld>(t2) - t1) / 2) /
                           ((static_cast<ld>(x2) - x1) + 0.001));
        if (s > 0.71) s = 0.7;
        if (s < -0.71) s = -0.7;
        double theta0 = checked(std::asin(s));
        double tan_half = std::tan(theta0 / 2);
        double theta_s = ray_angle(ktb2, tan_half);
        double theta_e = ray_angle(kte2, tan_half);
        // Offsets and depths at both ends; each function is called where the
        // formulas name it, so that a range error is reported for each use.
        ld sinh_s = range_sinh(ktb2);
        ld sinh_e = range_sinh(kte2);
        double ds = checked(sinh_s * v_k * std::sin(theta_s));
        double de = checked(sinh_e * v_k * std::sin(theta_e));
        ld cosh_s = range_cosh(ktb2);
        sinh_s = range_sinh(ktb2);
        double zs = checked(((cosh_s + sinh_s * std::cos(theta_s)) - 1) * v_k);
        ld cosh_e = range_cosh(kte2);
        sinh_e = range_sinh(kte2);
        double ze = checked(((cosh_e + sinh_e * std::cos(theta_e)) - 1) * v_k);
        double xs = checked(x1 - static_cast<ld>(ds));
        double xe = checked(x2 - static_cast<ld>(de));
        hand_over(xs, zs, xe, ze, 12);
    }
    if (unmig) {
        ld cosh_s = range_cosh(ktb2);
        ld sinh_s = range_sinh(ktb2);
        double zs = checked(((cosh_s + sinh_s) - 1) * v_k);
        ld cosh_e = range_cosh(kte2);
        ld sinh_e = range_sinh(kte2);
        double ze = checked(((cosh_e + sinh_e) - 1) * v_k);
        hand_over(x1, zs, x2, ze, 11);
    }
    if (tim) hand_over(x1, t1, x2, t2, 14);
}
