#include "convert/pick_migration.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "convert/dip_fit.h"
#include "convert/range_math.h"
#include "core/fp_stop.h"

using ld = long double;

// As in ray(), arithmetic between stored values is carried in long double and
// each value named is stored as a double, so that a pick of dip 0 lands at the
// depth ray() gives it along the vertical ray, to the bit.
migrated_pick migrate_pick(double x, double t, double sine, double v_k, float k) {
    double a = static_cast<double>(k) * t / 2;
    double exp_a = range_exp(a);
    double tan_half_emergence = sine / (1 + std::sqrt(1 - sine * sine));
    double r = static_cast<ld>(exp_a) * tan_half_emergence;  // tan(theta / 2) at the pick
    // sin and cos of theta from r, through 1 / r where r^2 could overflow.
    double sin_theta, cos_theta;
    if (std::fabs(r) <= 1) {
        double r2 = r * r, inverse = 1 / (1 + r2);
        sin_theta = 2 * r * inverse;
        cos_theta = (1 - r2) * inverse;
    } else {
        double p = 1 / r, p2 = p * p, inverse = 1 / (1 + p2);
        sin_theta = 2 * p * inverse;
        cos_theta = (p2 - 1) * inverse;
    }
    double sinh_a = range_sinh(a);
    double d = static_cast<ld>(sinh_a) * v_k * sin_theta;
    double cosh_a = range_cosh(a);
    double z = ((static_cast<ld>(cosh_a) + static_cast<ld>(sinh_a) * cos_theta) - 1) * v_k;
    double migrated_x = x - static_cast<ld>(d);
    // Finite inputs give finite results unless something overflowed.
    if (!(std::isfinite(migrated_x) && std::isfinite(z)) && fp_raised(migrated_x, z) != 0)
        fp_stop_raised();
    return {migrated_x, z, false};
}

size_t migrate_horizon(const float* x, const float* t, size_t n, float v_zero, float k,
                       double window, migrated_pick* out) {
    if (n == 0) return 0;
    double v_k = checked(static_cast<ld>(v_zero) / k);
    horizon_fit fit = prepare_fit(x, t, n, v_zero, window);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr size_t chunk = 256;
    dip_fit fits[chunk];
    size_t steep = 0;
    for (size_t first = 0; first < n; first += chunk) {
        size_t count = std::min(chunk, n - first);
        fit_picks(fit, x, t, first, count, fits);
        for (size_t j = 0; j < count; ++j) {
            size_t i = first + j;
            if (fits[j].steep) {
                out[i] = {nan, nan, true};
                ++steep;
            } else {
                out[i] = migrate_pick(x[i], fits[j].t, fits[j].sine, v_k, k);
            }
        }
    }
    fp_check();
    return steep;
}
