#include "convert/dip_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    double offset;  // the fitted time less the centre's own
    double slope;   // dt/dx
    bool level;     // x is one value in the window: no line, the mean time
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

// The sums of two windows, one in each lane.
struct pair_sums {
    lanes s0, s1, s2, s3, s4, w0, w1, w2;
};

// Two local fits, one in each lane.
struct pair_fit {
    lanes offset;    // the fitted time less the centre's own
    lanes slope;     // dt/dx
    lanes leverage;  // the share of the centre's own time in the fitted time
    bool level[2];   // x is one value in the window: no line, the mean time
};

// The least-squares parabolas through the sums, h the largest |u| of each,
// by the cofactors of the normal equations with u scaled by 1 / h, two at a
// time, one in each lane: the automatic window's choice takes 120 against
// 144 ns per pick, and fit_picks 34 against 40, with one window to a solve
// (bench/migration_accuracy --time-file on bench/picks.sh's plain file of
// 2 000 000 points).
template <bool with_slope = true>
pair_fit solve_pair(const pair_sums& s, lanes h) {
    lanes zero = {0, 0}, one = {1, 1};
    auto spread = h > zero;  // else x is one value, and the sums of u are 0
    lanes ih = one / (spread ? h : one), ih2 = ih * ih;
    lanes m0 = s.s0, m1 = s.s1 * ih, m2 = s.s2 * ih2, m3 = s.s3 * ih2 * ih, m4 = s.s4 * ih2 * ih2;
    lanes v0 = s.w0, v1 = s.w1 * ih, v2 = s.w2 * ih2;
    lanes c00 = m2 * m4 - m3 * m3, c01 = m2 * m3 - m1 * m4, c02 = m1 * m3 - m2 * m2;
    lanes det = m0 * c00 + m1 * c01 + m2 * c02, det2 = m0 * m2 - m1 * m1;
    lanes least_det = {least_quadratic_det, least_quadratic_det};
    lanes least_det2 = {least_linear_det, least_linear_det};
    auto quadratic = spread & (det > least_det * m0 * m0 * m0);
    auto linear = spread & ~quadratic & (det2 > least_det2 * m0 * m0);
    // Each lane divides by its own determinant, or by its count where level.
    lanes inverse = one / (quadratic ? det : linear ? det2 : m0);
    lanes offset = quadratic ? c00 * v0 + c01 * v1 + c02 * v2 : linear ? m2 * v0 - m1 * v1 : v0;
    lanes leverage = quadratic ? c00 : linear ? m2 : one;
    lanes slope = zero;
    if constexpr (with_slope) {
        lanes c11 = m0 * m4 - m2 * m2, c12 = m1 * m2 - m0 * m3;
        slope = quadratic ? c01 * v0 + c11 * v1 + c12 * v2 : linear ? m0 * v1 - m1 * v0 : zero;
    }
    auto level = ~(quadratic | linear);
    return {
        offset * inverse, slope * inverse * ih, leverage * inverse, {level[0] != 0, level[1] != 0}};
}

// The sums a and b in the lanes of one pair.
pair_sums paired(const sums& a, const sums& b) {
    return {lanes{a.s0, b.s0}, lanes{a.s1, b.s1}, lanes{a.s2, b.s2}, lanes{a.s3, b.s3},
            lanes{a.s4, b.s4}, lanes{a.w0, b.w0}, lanes{a.w1, b.w1}, lanes{a.w2, b.w2}};
}
// The largest |x - x_i| in a window of a run, where x is monotonic.
double extent(const float* x, window w, size_t i) {
    double xi = x[i];
    return std::max(std::fabs(x[w.lo] - xi), std::fabs(x[w.hi] - xi));
}

// Where the windows of pick i in a run lie: picks from to to at most, their
// along within the window's length about along[i], slid whole into the run.
struct window_reach {
    size_t from, to;
    double at, first, last;  // along at pick i and at the run's ends
};

window_reach reach_of(const std::vector<double>& along, window run, size_t i) {
    return {i - std::min(i - run.lo, max_side_picks), i + std::min(run.hi - i, max_side_picks),
            along[i], along[run.lo], along[run.hi]};
}

// The first of picks from to i whose along is at least low (along[i] is),
// found from start. Ahead of start the picks below low are a prefix, since
// along rises, and are counted four at a time, past the branches that a step
// at a time mispredicts wherever the spacing varies: the automatic window's
// choice takes 120 against 132 ns per pick stepping one at a time
// (bench/migration_accuracy --time-file on bench/picks.sh's plain file).
inline size_t first_within(const double* a, size_t n, size_t from, size_t i, size_t start,
                           double low) {
    size_t p = std::clamp(start, from, i);
    if (p > from && a[p - 1] >= low) {
        do --p;
        while (p > from && a[p - 1] >= low);
        return p;
    }
    for (; p + 4 <= n;) {
        size_t below = (a[p] < low) + (a[p + 1] < low) + (a[p + 2] < low) + (a[p + 3] < low);
        p += below;
        if (below < 4) return p;
    }
    while (p < i && a[p] < low) ++p;
    return p;
}

// The last of picks i to to whose along is at most high (along[i] is),
// found from start as first_within finds the first.
inline size_t last_within(const double* a, size_t n, size_t i, size_t to, size_t start,
                          double high) {
    size_t q = std::clamp(start, i, to);
    if (q > i && a[q] > high) {
        do --q;
        while (q > i && a[q] > high);
        return q;
    }
    for (; q < to && q + 4 < n;) {
        size_t within =
            (a[q + 1] <= high) + (a[q + 2] <= high) + (a[q + 3] <= high) + (a[q + 4] <= high);
        q = std::min(q + within, to);
        if (within < 4) return q;
    }
    while (q < to && a[q + 1] <= high) ++q;
    return q;
}

// The picks of pick i's window, half its length given, before it is widened
// to three: those whose along lies within it; found from the bounds of a
// window near it.
inline window natural_window(const std::vector<double>& along, const window_reach& r, size_t i,
                             double half, window near) {
    double low = r.at - half, high = r.at + half;
    if (low < r.first) {
        high += r.first - low;
        low = r.first;
    }
    if (high > r.last) {
        low -= high - r.last;
        high = r.last;
    }
    const double* a = along.data();
    size_t n = along.size();
    return {first_within(a, n, r.from, i, near.lo, low), last_within(a, n, i, r.to, near.hi, high)};
}

// A natural window of pick i widened to three picks where the run has them,
// by the nearer pick along the horizon.
window widened(const std::vector<double>& along, window run, size_t i, window w) {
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

// The window of pick i in the run, half its length given.
window window_at(const std::vector<double>& along, window run, size_t i, double half) {
    return widened(along, run, i, natural_window(along, reach_of(along, run, i), i, half, {i, i}));
}

// The first run that holds pick i.
size_t run_of(const horizon_fit& fit, size_t i) {
    return std::lower_bound(fit.runs.begin(), fit.runs.end(), i,
                            [](const pick_run& r, size_t pick) { return r.last < pick; }) -
           fit.runs.begin();
}

window bounds(const pick_run& r) { return {r.first, r.last}; }

local_fit lane_of(const pair_fit& f, int lane) {
    return {f.offset[lane], f.slope[lane], f.level[lane]};
}

// The dip at pick i from the fit over its window.
dip_fit dip_of(const horizon_fit& fit, const float* t, size_t i, window w, local_fit f) {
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

// Sums about an anchor pick over the picks within k of it, for each k up to
// its reach: at v[2 q] those of anchor - k to anchor - 1, at v[2 q + 1]
// those of anchor + 1 to anchor + k, q the sum (s1, s2, s3, s4, w0, w1, w2).
struct outward_sums {
    double v[14];
};

// The sums about an anchor within its reach, and how far its times reach.
struct anchored_sums {
    size_t anchor = 0, left = 0, right = 0;  // the picks within reach on either side
    double t_reach = 0;                      // the largest |t - t_anchor| within reach
    std::vector<outward_sums> out;
};

// Sums about a outward to left picks on its left and right on its right, from
// x and t as doubles. Past the nearer reach, that side takes the anchor
// itself, whose offsets are 0.
void sum_outward(const double* x, const double* t, anchored_sums& a) {
    size_t i = a.anchor;
    lanes xc = {x[i], x[i]}, tc = {t[i], t[i]};
    lanes s[7] = {}, far = {};
    auto add = [&](size_t k, size_t l, size_t r) {
        lanes u = lanes{x[l], x[r]} - xc, w = lanes{t[l], t[r]} - tc, u2 = u * u;
        lanes minus_w = -w;
        s[0] += u;
        s[1] += u2;
        s[2] += u2 * u;
        s[3] += u2 * u2;
        s[4] += w;
        s[5] += w * u;
        s[6] += w * u2;
        far = far > w ? far : w;
        far = far > minus_w ? far : minus_w;
        std::memcpy(a.out[k].v, s, sizeof s);
    };
    std::memcpy(a.out[0].v, s, sizeof s);
    size_t both = std::min(a.left, a.right), k = 1;
    for (; k <= both; ++k) add(k, i - k, i + k);
    for (; k <= a.left; ++k) add(k, i - k, i);
    for (; k <= a.right; ++k) add(k, i, i + k);
    a.t_reach = std::max(far[0], far[1]);
}

// Where a window's sums about an anchor are read: the entry at first, plus
// (or less, with sign -1) the entry at second; and the offsets (d, e) of
// the scored pick from the anchor, to which they are recentred.
struct sum_source {
    const double *first, *second;
    double sign, d, e;
};

// The source of window w of a pick at or after the anchor, offsets (d, e)
// from it: both sides of the anchor where w holds it, else the picks up to
// w's last less those before w's first, all on the anchor's right.
sum_source source_of(const anchored_sums& a, window w, double d, double e) {
    size_t c = a.anchor;
    const auto& out = a.out;
    bool right = w.lo > c;
    size_t first = right ? w.hi - c : c - w.lo, second = right ? w.lo - c - 1 : w.hi - c;
    return {out[first].v + right, out[second].v + 1, right ? -1.0 : 1.0, d, e};
}

// How far from the anchor a window's sums may be read, in extents of the
// window: what the sums read there lose to rounding, recentred, is at most
// (1 + anchor_reach)^4 times what sums taken afresh lose; and how far the
// anchor's times may reach from its own, in times of the pick.
constexpr double anchor_reach = 8;
constexpr double anchor_time_reach = 1e3;

// Whether window w of a pick offset d from the anchor, h its extent, may
// read its sums about a, the anchor's times within reach of the pick's.
bool within(const anchored_sums& a, window w, double d, double h) {
    return w.lo + a.left >= a.anchor && w.hi <= a.anchor + a.right &&
           std::fabs(d) <= anchor_reach * h;
}

// The sums of windows c and d, read from their sources and recentred on the
// scored pick, one in each lane.
pair_sums gathered(const sum_source& c, const sum_source& d, lanes count) {
    lanes q[7], sign = {c.sign, d.sign};
    for (int k = 0; k < 7; ++k)
        q[k] =
            lanes{c.first[2 * k], d.first[2 * k]} + sign * lanes{c.second[2 * k], d.second[2 * k]};
    lanes dd = {c.d, d.d}, e = {c.e, d.e}, two = {2, 2}, three = {3, 3}, four = {4, 4},
          six = {6, 6};
    lanes d2 = dd * dd, d3 = d2 * dd, d4 = d2 * d2;
    pair_sums s;
    s.s0 = count;
    s.s1 = q[0] - dd * count;
    s.s2 = q[1] - two * dd * q[0] + d2 * count;
    s.s3 = q[2] - three * dd * q[1] + three * d2 * q[0] - d3 * count;
    s.s4 = q[3] - four * dd * q[2] + six * d2 * q[1] - four * d3 * q[0] + d4 * count;
    s.w0 = q[4] - e * count;
    s.w1 = q[5] - dd * q[4] - e * s.s1;
    s.w2 = q[6] - two * dd * q[5] + d2 * q[4] - e * s.s2;
    return s;
}

// Picks beyond the windows of the scored pick at which an anchor is taken,
// on the side where the windows of the next scored picks lie, summed with it.
constexpr size_t anchor_margin = 24;

constexpr size_t pairs = (candidates + 1) / 2;

// The scoring of the candidates at the scored picks of one horizon, as it
// goes from one scored pick to the next.
struct scoring {
    const horizon_fit& fit;
    const float *x, *t;
    std::vector<double> xd, td;    // x and t as doubles
    double half[candidates] = {};  // the candidates' half lengths
    // Each candidate's natural window at the scored pick before, in its run:
    // where the search for its window at the next one starts.
    window natural[candidates] = {};
    anchored_sums shared = {}, local = {};
    bool anchored = false;  // shared holds sums of the run of the scored pick before
    lanes rss[pairs] = {}, leverage[pairs] = {};  // candidates 2 p and 2 p + 1 in lanes of p
};

// The candidates' windows w at scored pick i of the run, their extents h,
// and the first and last pick of any.
window candidate_windows(scoring& s, window run, size_t i, window* w, double* h) {
    window_reach reach = reach_of(s.fit.along, run, i);
    window all{i, i};
    for (size_t c = 0; c < candidates; ++c) {
        s.natural[c] = natural_window(s.fit.along, reach, i, s.half[c], s.natural[c]);
        w[c] = widened(s.fit.along, run, i, s.natural[c]);
        h[c] = extent(s.x, w[c], i);
        all = {std::min(all.lo, w[c].lo), std::max(all.hi, w[c].hi)};
    }
    return all;
}

// Adds the candidates' residuals and leverages at scored pick i of the run.
void score_pick(scoring& s, window run, size_t i) {
    const float *x = s.x, *t = s.t;
    window w[candidates];
    double h[candidates];
    window all = candidate_windows(s, run, i, w, h);
    constexpr size_t largest = candidates - 1;
    anchored_sums &shared = s.shared, &local = s.local;
    double d = x[i] - static_cast<double>(x[shared.anchor]);
    double e = t[i] - static_cast<double>(t[shared.anchor]);
    if (!s.anchored || !within(shared, w[largest], d, h[largest]) ||
        shared.t_reach > anchor_time_reach * std::fabs(t[i])) {
        shared.anchor = i;
        shared.left = i - all.lo;
        shared.right = std::min(all.hi - i + anchor_margin, run.hi - i);
        sum_outward(s.xd.data(), s.td.data(), shared);
        s.anchored = true;
        d = e = 0;
    }
    bool near[candidates];
    local.anchor = i;
    local.left = local.right = 0;
    for (size_t c = 0; c < candidates; ++c) {
        near[c] = within(shared, w[c], d, h[c]);
        if (near[c]) continue;
        local.left = std::max(local.left, i - w[c].lo);
        local.right = std::max(local.right, w[c].hi - i);
    }
    if (local.left + local.right > 0) sum_outward(s.xd.data(), s.td.data(), local);
    sum_source from[candidates];
    for (size_t c = 0; c < candidates; ++c)
        from[c] = near[c] ? source_of(shared, w[c], d, e) : source_of(local, w[c], 0, 0);
    for (size_t p = 0; p < pairs; ++p) {
        size_t c = 2 * p, k = std::min(c + 1, largest);
        lanes count = {static_cast<double>(w[c].hi - w[c].lo + 1),
                       static_cast<double>(w[k].hi - w[k].lo + 1)};
        pair_fit f = solve_pair<false>(gathered(from[c], from[k], count), lanes{h[c], h[k]});
        s.rss[p] += f.offset * f.offset;
        s.leverage[p] += f.leverage;
    }
}

// Generalized cross-validation: for each candidate, the residual sum of
// squares at the scored picks over the square of their count less the sum of
// leverages. The sums of each scored pick's windows are read from sums about
// an anchor, a scored pick before it, taken afresh once the largest window
// leaves the anchor's reach; windows too small for the anchor's distance read
// from sums about the scored pick itself. The choice takes 120 against 157 ns
// per pick with all sums about the scored pick (bench/migration_accuracy
// --time-file on bench/picks.sh's plain file).
double choose_half_window(const horizon_fit& fit, const float* x, const float* t) {
    size_t n = fit.along.size();
    double spacing = typical_spacing(fit.along);
    if (spacing == 0) return 0;
    scoring s{fit, x, t, std::vector<double>(x, x + n), std::vector<double>(t, t + n)};
    for (size_t c = 0; c < candidates; ++c) {
        s.half[c] = side_spacings[c] * spacing;
        s.natural[c] = {0, 0};
    }
    s.shared.out.resize(std::min(n, max_side_picks + anchor_margin + 3));
    s.local.out.resize(s.shared.out.size());
    size_t scored = std::clamp(n / 3, std::min(n, least_scored), most_scored);
    size_t stride = n / scored, picks = 0, r = 0;
    for (size_t i = 0; i < n; i += stride, ++picks) {
        if (fit.runs[r].last < i) {
            while (fit.runs[r].last < i) ++r;
            for (size_t c = 0; c < candidates; ++c) s.natural[c] = {fit.runs[r].first, i};
            s.anchored = false;
        }
        score_pick(s, bounds(fit.runs[r]), i);
    }
    double score[candidates], lowest = -1;
    for (size_t c = 0; c < candidates; ++c) {
        double freedom = picks - s.leverage[c / 2][c % 2];
        score[c] = freedom >= 1e-3 * picks ? s.rss[c / 2][c % 2] / (freedom * freedom) : -1;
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
    window w = window_at(fit.along, run, i, fit.half_window);
    sums s;
    add_picks(s, x, t, i, w.lo, w.hi + 1);
    double h = extent(x, w, i);
    return dip_of(fit, t, i, w, lane_of(solve_pair(paired(s, s), lanes{h, h}), 0));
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
// Windows of fewer picks than this are summed afresh at each pick, which
// costs less than carrying their sums: fit_picks takes 34 against 44 ns per
// pick carrying all (bench/migration_accuracy --time-file on bench/picks.sh's
// plain file, whose automatic windows hold some five picks).
constexpr size_t fresh_picks = 24;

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

// What the fit of a pick takes from its window: the sums about the pick,
// gathered for a batch of picks before any is solved, so that the solutions
// overlap, two to a solve_pair.
struct pick_window {
    sums about;
    window w;
    double h;    // the largest |x - x_i| in it
    size_t run;  // the first run that holds the pick
};

void fit_picks(const horizon_fit& fit, const float* x, const float* t, size_t first, size_t count,
               dip_fit* out) {
    constexpr size_t batch = 32;
    pick_window at[batch];
    size_t r = run_of(fit, first);
    window run = bounds(fit.runs[r]);
    carried_sums carried;
    bool afresh = true;            // no sums are carried in this run yet
    window natural{first, first};  // the last pick's window before it was widened
    for (size_t base = first; base < first + count; base += batch) {
        size_t m = std::min(batch, first + count - base);
        for (size_t j = 0; j < m; ++j) {
            size_t i = base + j;
            if (i > run.hi) {
                run = bounds(fit.runs[++r]);
                afresh = true;
            }
            natural = natural_window(fit.along, reach_of(fit.along, run, i), i, fit.half_window,
                                     afresh ? window{i, i} : natural);
            window w = widened(fit.along, run, i, natural);
            if (w.hi - w.lo < fresh_picks) {
                sums s;
                add_picks(s, x, t, i, w.lo, w.hi + 1);
                at[j] = {s, w, extent(x, w, i), r};
                afresh = true;
                continue;
            }
            carry(carried, x, t, i, w, afresh);
            afresh = false;
            size_t a = carried.anchor;
            at[j] = {recentred(carried.about_anchor, x[i] - static_cast<double>(x[a]),
                               t[i] - static_cast<double>(t[a])),
                     w, extent(x, w, i), r};
        }
        for (size_t j = 0; j < m; j += 2) {
            size_t k = std::min(j + 1, m - 1);
            pair_fit f = solve_pair(paired(at[j].about, at[k].about), lanes{at[j].h, at[k].h});
            for (size_t l = j; l <= k; ++l) {
                size_t i = base + l;
                out[i - first] =
                    joined(fit, x, t, i, at[l].run,
                           dip_of(fit, t, i, at[l].w, lane_of(f, static_cast<int>(l - j))));
            }
        }
    }
}
