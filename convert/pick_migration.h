// Migration of real picks: each pick of a horizon migrated once along the
// circular ray of v = v_zero + k z, with the time dip of its horizon at that
// pick fitted over a window around it (convert/dip_fit.h), and its fitted
// time. Unlike ray(), no pick's emergence sine is clamped: where the fitted
// sine reaches +-1 the pick is steep and is not migrated.
//
// Like ray(), it expects the floating-point flags clear on entry and leaves
// them so: v_zero / k is checked (k = 0 stops the run with "Divide by 0"), a
// range error of exp, sinh or cosh is reported and the migration goes on, and
// a migrated position or depth beyond the double range stops the run with
// "Overflow". Nothing else it computes can raise a flag.
#pragma once

#include <cstddef>

struct migrated_pick {
    double x, z;  // migrated position and depth, in file units; NaN where steep
    bool steep;   // the fitted emergence sine reached +-1: not migrated
};

// x, t: the picks of one horizon in file order, finite. window > 0: the length
// along the horizon over which the dip at each pick is fitted; 0: chosen from
// the horizon's own picks. Writes n picks to out; returns the number of steep
// ones. Keeps no state: calls on several threads at once are safe, and the
// same input gives the same bits on any of them.
size_t migrate_horizon(const float* x, const float* t, size_t n, float v_zero, float k,
                       double window, migrated_pick* out);

// One pick at x, two-way time t, migrated along the ray that emerges with the
// sine given (|sine| < 1); v_k is v_zero / k.
migrated_pick migrate_pick(double x, double t, double sine, double v_k, float k);
