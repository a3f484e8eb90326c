#include "convert/pick_migration.h"

#include <cmath>

#include "convert/range_math.h"

size_t migrate_horizon(const float* x, const float* t, size_t n, float v_zero, float k, double,
                       migrated_pick* out) {
    size_t steep = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t a = i > 0 ? i - 1 : i, b = i + 1 < n ? i + 1 : i;
        const double dx = static_cast<double>(x[b]) - x[a];
        const double s = dx != 0 ? v_zero / 2.0 * (static_cast<double>(t[b]) - t[a]) / dx : 0;
        if (!(std::fabs(s) < 1)) {
            out[i] = {NAN, NAN, true};
            ++steep;
            continue;
        }
        const double theta0 = std::asin(s);
        const double kt = static_cast<double>(k) * t[i] / 2;
        const double theta = 2 * std::atan(range_exp(kt) * std::tan(theta0 / 2));
        const double vk = static_cast<double>(v_zero) / k;
        const double sh = range_sinh(kt), ch = range_cosh(kt);
        out[i] = {x[i] - vk * sh * std::sin(theta), vk * (sh * std::cos(theta) + ch - 1), false};
    }
    return steep;
}
