// The time dip of a horizon at each of its picks: a local quadratic fit of
// time against position, unweighted, over a window along the horizon.
//
// A horizon whose x turns back is cut into runs in which x goes one way (equal
// x goes on with the run), and each pick is fitted within its run. The pick
// where x turns ends one run and starts the next and is fitted in both: it is
// steep if either fit is, else it takes the mean of the two. Where several
// picks share the x of the turn, the first half ends one run and the second
// half starts the next (an odd middle one shared), so that a horizon picked
// the other way gets the same runs.
// The window is a length along the polyline of (x, |v_zero| t / 2), the same
// in any units: centred on the pick, slid whole into the run at its ends, at
// least 3 picks where the run has them and at most max_side_picks on either
// side of the pick.
//
// Inputs are finite; no input raises a floating-point flag.
#pragma once

#include <cstddef>
#include <vector>

// Picks on either side of a pick that its window may hold.
constexpr size_t max_side_picks = 256;

// Picks first to last, in which x goes one way.
struct pick_run {
    size_t first, last;
};

// A horizon made ready for fit_pick.
struct horizon_fit {
    std::vector<double> along;   // distance of each pick from the first along the polyline
    std::vector<pick_run> runs;  // in order; one that starts at the last's last pick shares it
    double half_window = 0;      // half the window's length, in the units of along
    double half_v_zero = 0;      // v_zero / 2: emergence sine per unit of time dip
};

struct dip_fit {
    double t;     // the fitted time at the pick
    double sine;  // v_zero / 2 times the fitted dt/dx; 0 where steep
    bool steep;   // |sine| >= 1, or x is one value across a window whose times differ
};

// window > 0: its length along the horizon; 0: chosen from the picks by
// generalized cross-validation over a few windows of 5 to 81 typical spacings.
horizon_fit prepare_fit(const float* x, const float* t, size_t n, float v_zero, double window);

// The fit at pick i of the horizon that prepare_fit was given.
dip_fit fit_pick(const horizon_fit& fit, const float* x, const float* t, size_t i);

// The fits at picks first to first + count - 1, in turn: those of fit_pick to
// rounding, from sums carried from each pick to the next.
void fit_picks(const horizon_fit& fit, const float* x, const float* t, size_t first, size_t count,
               dip_fit* out);
