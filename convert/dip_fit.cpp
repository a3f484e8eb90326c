#include "convert/dip_fit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Half-widths of the windows that the automatic choice tries, in typical pick
// spacings: windows of 5 to 81 picks, their edges halfway between picks.
constexpr double side_spacings[] = {2.5, 3.5, 5.5, 7.5, 10.5, 14.5, 20.5, 28.5, 40.5};
constexpr size_t candidates = std::size(side_spacings);

// The automatic choice takes the largest window that scores within this of the
// best. Near the best the scores lie flat and noisy, and a larger window fits
// a steadier dip, which the score (of the fitted times) does not see: on the
// forward model's reflectors at 1.5 and 4 ms, seeds 1 to 10, the worst RMS
// distance drops from 2.5 to 1.7 m and no mean rises by more than 0.02 m
// against the best score alone (bench/migration_accuracy.cpp --seeds 10).
constexpr double score_tolerance = 0.02;

// Picks at which the automatic choice scores the windows, spread evenly: a
// third of the horizon's, but at least least_scored (or all) and at most
// most_scored. Scoring a pick costs about what fitting and migrating four
// does; on fewer than 100 picks scored the choice grows noisy (the 70 degree
// plane at 4 ms of jitter, 424 picks scored at every sixth, took a 163 m
// window and missed by 15 m RMS; bench/migration_accuracy.cpp).
constexpr size_t least_scored = 256;
constexpr size_t most_scored = 4096;

// Below these (for moments of offsets scaled to at most 1) the picks do not
// fix a parabola, or a line: the fit drops to the lower degree.
constexpr double least_quadratic_det = 1e-9;
constexpr double least_linear_det = 1e-9;

struct window {
    size_t lo, hi;  // its first and last pick
};

// Sums over a window in offsets from a centre pick c, u = x - x_c and
// w = t - t_c. Float offsets keep every power finite: |u|^4 < 1e156.
struct sums {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;  // of 1, u, u^2, u^3, u^4
    double w0 = 0, w1 = 0, w2 = 0;                  // of w, w u, w u^2
};

struct local_fit {
    double offset;    // the fitted time less the centre's own
    double slope;     // dt/dx
    double leverage;  // the share of the centre's own time in the fitted time
    bool level;       // x is one value in the window: no line, the mean time
};

// Two doubles, one SSE register: add_picks sums two picks at a time, so that
// migrate_horizon with the automatic window takes 211 against 235 ns per pick
// with shift_picks, the plain form, in its place (bench/migration_accuracy.cpp,
// timing).
using lanes = double __attribute__((vector_size(16)));

// Adds picks [from, to) to the sums about pick c.
void add_picks(sums& s, const float* x, const float* t, size_t c, size_t from, size_t to) {
    double xc = x[c], tc = t[c];
    lanes s1{}, s2{}, s3{}, s4{}, w0{}, w1{}, w2{};
    size_t j = from;
    for (; j + 1 < to; j += 2) {
        lanes u = {x[j] - xc, x[j + 1] - xc}, w = {t[j] - tc, t[j + 1] - tc}, u2 = u * u;
        s1 += u;
        s2 += u2;
        s3 += u2 * u;
        s4 += u2 * u2;
        w0 += w;
        w1 += w * u;
        w2 += w * u2;
    }
    if (j < to) {
        lanes u = {x[j] - xc, 0}, w = {t[j] - tc, 0}, u2 = u * u;
        s1 += u;
        s2 += u2;
        s3 += u2 * u;
        s4 += u2 * u2;
        w0 += w;
        w1 += w * u;
        w2 += w * u2;
    }
    s.s0 += static_cast<double>(to - from);
    s.s1 += s1[0] + s1[1];
    s.s2 += s2[0] + s2[1];
    s.s3 += s3[0] + s3[1];
    s.s4 += s4[0] + s4[1];
    s.w0 += w0[0] + w0[1];
    s.w1 += w1[0] + w1[1];
    s.w2 += w2[0] + w2[1];
}

// Adds picks [from, to) to the sums about pick c one at a time, or with sign
// -1 takes them away: for the few that enter or leave a window as it slides.
void shift_picks(sums& s, const float* x, const float* t, size_t c, size_t from, size_t to,
                 double sign) {
    double xc = x[c], tc = t[c];
    for (size_t j = from; j < to; ++j) {
        double u = x[j] - xc, w = t[j] - tc, u2 = u * u;
        s.s0 += sign;
        s.s1 += sign * u;
        s.s2 += sign * u2;
        s.s3 += sign * (u2 * u);
        s.s4 += sign * (u2 * u2);
        s.w0 += sign * w;
        s.w1 += sign * (w * u);
        s.w2 += sign * (w * u2);
    }
}

// The sums about a pick at offsets (d, e) from the centre of p: with
// u = p - d and w = q - e, each sum by the binomial expansion. Its terms grow
// as (|d| + h)^4 against the h^4 of the result, h the window's extent.
sums recentred(const sums& p, double d, double e) {
    double d2 = d * d, d3 = d2 * d, d4 = d2 * d2;
    sums s;
    s.s0 = p.s0;
    s.s1 = p.s1 - d * p.s0;
    s.s2 = p.s2 - 2 * d * p.s1 + d2 * p.s0;
    s.s3 = p.s3 - 3 * d * p.s2 + 3 * d2 * p.s1 - d3 * p.s0;
    s.s4 = p.s4 - 4 * d * p.s3 + 6 * d2 * p.s2 - 4 * d3 * p.s1 + d4 * p.s0;
    s.w0 = p.w0 - e * p.s0;
    s.w1 = p.w1 - d * p.w0 - e * s.s1;
    s.w2 = p.w2 - 2 * d * p.w1 + d2 * p.w0 - e * s.s2;
    return s;
}

// The least-squares parabola through the sums, h the largest |u|, by the
// cofactors of the normal equations with u scaled by 1 / h.
local_fit solve(const sums& s, double h) {
    if (h > 0) {
        double ih = 1 / h, ih2 = ih * ih;
        double m0 = s.s0, m1 = s.s1 * ih, m2 = s.s2 * ih2, m3 = s.s3 * ih2 * ih,
               m4 = s.s4 * ih2 * ih2;
        double v0 = s.w0, v1 = s.w1 * ih, v2 = s.w2 * ih2;
        double c00 = m2 * m4 - m3 * m3, c01 = m2 * m3 - m1 * m4, c02 = m1 * m3 - m2 * m2;
        double det = m0 * c00 + m1 * c01 + m2 * c02;
        if (det > least_quadratic_det * m0 * m0 * m0) {
            double c11 = m0 * m4 - m2 * m2, c12 = m1 * m2 - m0 * m3, inverse = 1 / det;
            return {(c00 * v0 + c01 * v1 + c02 * v2) * inverse,
                    (c01 * v0 + c11 * v1 + c12 * v2) * inverse * ih, c00 * inverse, false};
        }
        double det2 = m0 * m2 - m1 * m1;
        if (det2 > least_linear_det * m0 * m0) {
            double inverse = 1 / det2;
            return {(m2 * v0 - m1 * v1) * inverse, (m0 * v1 - m1 * v0) * inverse * ih, m2 * inverse,
                    false};
        }
    }
    return {s.w0 / s.s0, 0, 1 / s.s0, true};
}

// The largest |x - x_i| in a window of a run, where x is monotonic.
double extent(const float* x, window w, size_t i) {
    double xi = x[i];
    return std::max(std::fabs(x[w.lo] - xi), std::fabs(x[w.hi] - xi));
}

// The window of pick i in the run, half its length given, found by stepping
// from the bounds of a window near it.
window window_at(const std::vector<double>& along, window run, size_t i, double half, window near) {
    size_t from = i - std::min(i - run.lo, max_side_picks);
    size_t to = i + std::min(run.hi - i, max_side_picks);
    double low = along[i] - half, high = along[i] + half;
    if (low < along[run.lo]) {
        high += along[run.lo] - low;
        low = along[run.lo];
    }
    if (high > along[run.hi]) {
        low -= high - along[run.hi];
        high = along[run.hi];
    }
    window w{std::clamp(near.lo, from, i), std::clamp(near.hi, i, to)};
    while (w.lo > from && along[w.lo - 1] >= low) --w.lo;
    while (w.lo < i && along[w.lo] < low) ++w.lo;
    while (w.hi < to && along[w.hi + 1] <= high) ++w.hi;
    while (w.hi > i && along[w.hi] > high) --w.hi;
    while (w.hi - w.lo < 2 && (w.lo > run.lo || w.hi < run.hi)) {
        bool left = w.lo > run.lo &&
                    (w.hi == run.hi || along[i] - along[w.lo - 1] <= along[w.hi + 1] - along[i]);
        if (left)
            --w.lo;
        else
            ++w.hi;
    }
    return w;
}

// The first run that holds pick i.
size_t run_of(const horizon_fit& fit, size_t i) {
    return std::lower_bound(fit.runs.begin(), fit.runs.end(), i,
                            [](const pick_run& r, size_t pick) { return r.last < pick; }) -
           fit.runs.begin();
}

window bounds(const pick_run& r) { return {r.first, r.last}; }

// The dip at pick i from the sums about it over its window.
dip_fit dip_of(const horizon_fit& fit, const float* x, const float* t, size_t i, window w,
               const sums& s) {
    local_fit f = solve(s, extent(x, w, i));
    if (f.level) {
        bool vertical = false;
        for (size_t j = w.lo; j <= w.hi; ++j) vertical = vertical || t[j] != t[i];
        return {t[i], 0, vertical};
    }
    double sine = fit.half_v_zero * f.slope;
    if (std::fabs(sine) >= 1) return {t[i], 0, true};
    return {t[i] + f.offset, sine, false};
}

std::vector<double> along_horizon(const float* x, const float* t, size_t n, double time_scale) {
    std::vector<double> along(n);
    double length = 0;
    for (size_t j = 0; j < n; ++j) {
        if (j > 0) {
            double dx = x[j] - static_cast<double>(x[j - 1]);
            double dt = (t[j] - static_cast<double>(t[j - 1])) * time_scale;
            length += std::sqrt(dx * dx + dt * dt);
        }
        along[j] = length;
    }
    return along;
}

// The runs in which x goes one way, cut where it turns.
std::vector<pick_run> runs_of(const float* x, size_t n) {
    std::vector<pick_run> runs;
    size_t first = 0, level = 0;  // level: the first of the latest picks of one x
    int way = 0;
    for (size_t j = 1; j < n; ++j) {
        int step = (x[j] > x[j - 1]) - (x[j] < x[j - 1]);
        if (step == 0) continue;
        if (way != 0 && step != way) {
            size_t turning = j - level;  // picks at the x of the turn
            runs.push_back({first, level + (turning - 1) / 2});
            first = level + turning / 2;
        }
        way = step;
        level = j;
    }
    runs.push_back({first, n - 1});
    return runs;
}

// The median of the nonzero distances between neighbouring picks, from at
// most a few thousand of them; 0 when all are 0.
double typical_spacing(const std::vector<double>& along) {
    size_t segments = along.size() - 1;
    size_t stride = segments / most_scored + 1;
    std::vector<double> spacings;
    for (size_t j = 0; j < segments; j += stride) {
        double d = along[j + 1] - along[j];
        if (d > 0) spacings.push_back(d);
    }
    if (spacings.empty()) return 0;
    auto middle = spacings.begin() + spacings.size() / 2;
    std::nth_element(spacings.begin(), middle, spacings.end());
    return *middle;
}

// Generalized cross-validation: for each candidate, the residual sum of
// squares at the scored picks over the square of their count less the sum of
// leverages. The candidates' windows nest, so each pick's sums grow outward.
// They are all summed before any is solved, so that the solutions, which
// depend on nothing but their sums, overlap: migrate_horizon with the
// automatic window takes 211 against 246 ns per pick with each solved as soon
// as summed (bench/migration_accuracy.cpp, timing).
double choose_half_window(const horizon_fit& fit, const float* x, const float* t) {
    size_t n = fit.along.size();
    double spacing = typical_spacing(fit.along);
    if (spacing == 0) return 0;
    double rss[candidates] = {}, leverage[candidates] = {};
    size_t scored = std::clamp(n / 3, std::min(n, least_scored), most_scored);
    size_t stride = n / scored, picks = 0;
    for (size_t i = 0; i < n; i += stride, ++picks) {
        window run = bounds(fit.runs[run_of(fit, i)]), held{i, i};
        sums s[candidates + 1];
        double h[candidates];
        add_picks(s[candidates], x, t, i, i, i + 1);
        for (size_t c = 0; c < candidates; ++c) {
            window w = window_at(fit.along, run, i, side_spacings[c] * spacing, held);
            const sums& last = s[c == 0 ? candidates : c - 1];
            if (w.lo <= held.lo && w.hi >= held.hi) {
                s[c] = last;
                add_picks(s[c], x, t, i, w.lo, held.lo);
                add_picks(s[c], x, t, i, held.hi + 1, w.hi + 1);
            } else {
                add_picks(s[c], x, t, i, w.lo, w.hi + 1);
            }
            held = w;
            h[c] = extent(x, w, i);
        }
        for (size_t c = 0; c < candidates; ++c) {
            local_fit f = solve(s[c], h[c]);
            rss[c] += f.offset * f.offset;
            leverage[c] += f.leverage;
        }
    }
    double score[candidates], lowest = -1;
    for (size_t c = 0; c < candidates; ++c) {
        double freedom = picks - leverage[c];
        score[c] = freedom >= 1e-3 * picks ? rss[c] / (freedom * freedom) : -1;
        if (score[c] >= 0 && (lowest < 0 || score[c] < lowest)) lowest = score[c];
    }
    for (size_t c = candidates; c-- > 0;)
        if (lowest < 0 || (score[c] >= 0 && score[c] <= lowest * (1 + score_tolerance)))
            return side_spacings[c] * spacing;
    return 0;
}

}  // namespace

horizon_fit prepare_fit(const float* x, const float* t, size_t n, float v_zero, double window) {
    horizon_fit fit;
    fit.half_v_zero = static_cast<double>(v_zero) / 2;
    if (n == 0) return fit;
    fit.along = along_horizon(x, t, n, std::fabs(fit.half_v_zero));
    fit.runs = runs_of(x, n);
    fit.half_window = window > 0 ? window / 2 : choose_half_window(fit, x, t);
    return fit;
}

// The fit of pick i within one run, its window summed afresh.
dip_fit fit_in(const horizon_fit& fit, const float* x, const float* t, size_t i, window run) {
    window w = window_at(fit.along, run, i, fit.half_window, {i, i});
    sums s;
    add_picks(s, x, t, i, w.lo, w.hi + 1);
    return dip_of(fit, x, t, i, w, s);
}

// Pick i as fitted in run r, joined with its fit in the next run where it is
// the pick at which x turns.
dip_fit joined(const horizon_fit& fit, const float* x, const float* t, size_t i, size_t r,
               dip_fit in_run) {
    if (r + 1 == fit.runs.size() || fit.runs[r + 1].first != i) return in_run;
    dip_fit next = fit_in(fit, x, t, i, bounds(fit.runs[r + 1]));
    if (in_run.steep || next.steep) return {t[i], 0, true};
    return {(in_run.t + next.t) / 2, (in_run.sine + next.sine) / 2, false};
}

dip_fit fit_pick(const horizon_fit& fit, const float* x, const float* t, size_t i) {
    size_t r = run_of(fit, i);
    return joined(fit, x, t, i, r, fit_in(fit, x, t, i, bounds(fit.runs[r])));
}

// The sums of the last window, about an anchor pick, go on to the next: the
// picks that leave are taken away and those that come in added. They are
// summed afresh about the pick fitted once it lies further from the anchor
// than half the window's extent h, which bounds what the binomial expansion
// in recentred loses to (3 / 2)^4 times the rounding of sums taken afresh; or
// once a pick summed since lies further than 2 h from the anchor, or its time
// further from the anchor's than a million times the pick's own time or the
// times at the window's ends from it, which bounds what a pick taken away
// leaves behind (a pick 1e4 away leaves some
// 1e-12 in the sum of u^4, which solve's scaling by 1 / h^4 overflows where
// the window's picks lie 1e-40 apart). So migrate_horizon takes 92 ns per
// pick with a 500 m window and 217 with the automatic one, against 136 and
// 296 with fit_pick, the plain form, at each pick (bench/migration_accuracy.cpp,
// timing, "fit_pick one by one").
struct carried_sums {
    size_t anchor = 0;
    sums about_anchor;
    window held{0, 0};   // the window summed
    double x_reach = 0;  // the largest |x - x_anchor| summed since the sums were taken afresh
    double t_reach = 0;  // the largest |t - t_anchor| summed since
};

// The largest |t - t_c| of picks [from, to).
double time_reach(const float* t, size_t c, size_t from, size_t to) {
    double reach = 0, tc = t[c];
    for (size_t j = from; j < to; ++j) reach = std::max(reach, std::fabs(t[j] - tc));
    return reach;
}

// Moves the carried sums to window w of pick i, or sums w afresh about i.
void carry(carried_sums& c, const float* x, const float* t, size_t i, window w, bool afresh) {
    double xa = x[c.anchor], h = extent(x, w, i);
    double x_reach = std::max({c.x_reach, std::fabs(x[w.lo] - xa), std::fabs(x[w.hi] - xa)});
    double t_reach = c.t_reach, ti = t[i];
    if (w.lo < c.held.lo) t_reach = std::max(t_reach, time_reach(t, c.anchor, w.lo, c.held.lo));
    if (w.hi > c.held.hi)
        t_reach = std::max(t_reach, time_reach(t, c.anchor, c.held.hi + 1, w.hi + 1));
    double t_scale = std::max({std::fabs(ti), std::fabs(t[w.lo] - ti), std::fabs(t[w.hi] - ti)});
    if (afresh || w.lo > c.held.hi || w.hi < c.held.lo || std::fabs(x[i] - xa) > h / 2 ||
        x_reach > 2 * h || t_reach > 1e6 * t_scale) {
        c = {i, {}, w, h, time_reach(t, i, w.lo, w.hi + 1)};
        add_picks(c.about_anchor, x, t, i, w.lo, w.hi + 1);
        return;
    }
    sums& s = c.about_anchor;
    if (w.lo < c.held.lo) shift_picks(s, x, t, c.anchor, w.lo, c.held.lo, 1);
    if (w.lo > c.held.lo) shift_picks(s, x, t, c.anchor, c.held.lo, w.lo, -1);
    if (w.hi > c.held.hi) shift_picks(s, x, t, c.anchor, c.held.hi + 1, w.hi + 1, 1);
    if (w.hi < c.held.hi) shift_picks(s, x, t, c.anchor, w.hi + 1, c.held.hi + 1, -1);
    c.held = w;
    c.x_reach = x_reach;
    c.t_reach = t_reach;
}

void fit_picks(const horizon_fit& fit, const float* x, const float* t, size_t first, size_t count,
               dip_fit* out) {
    size_t r = run_of(fit, first);
    window run = bounds(fit.runs[r]);
    carried_sums carried;
    bool afresh = true;  // no sums are carried in this run yet
    for (size_t i = first; i < first + count; ++i) {
        if (i > run.hi) {
            run = bounds(fit.runs[++r]);
            afresh = true;
        }
        window w =
            window_at(fit.along, run, i, fit.half_window, afresh ? window{i, i} : carried.held);
        carry(carried, x, t, i, w, afresh);
        afresh = false;
        size_t a = carried.anchor;
        sums s = recentred(carried.about_anchor, x[i] - static_cast<double>(x[a]),
                           t[i] - static_cast<double>(t[a]));
        out[i - first] = joined(fit, x, t, i, r, dip_of(fit, x, t, i, w, s));
    }
}
