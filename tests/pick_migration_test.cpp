// Migration of real picks: against the forward model (true reflectors and
// their picks traced back along the normal rays), and on horizons at its
// edges: a lone pick, two, three, repeated x, a bust, a horizon that turns
// back or is shorter than its window, units, threads and the stops.
#include "convert/pick_migration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "convert/dip_fit.h"
#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_end.h"
#include "core/run_state.h"
#include "tests/forward_model.h"

namespace {

struct horizon {
    std::vector<float> x, t;
};

std::vector<migrated_pick> migrate(const std::vector<float>& x, const std::vector<float>& t,
                                   float v_zero, float k, double window, size_t* steep = nullptr) {
    std::vector<migrated_pick> out(x.size());
    fp_begin();
    size_t count = migrate_horizon(x.data(), t.data(), x.size(), v_zero, k, window, out.data());
    EXPECT_EQ(fp_raised(), 0) << "a floating-point flag raised";
    if (steep != nullptr) *steep = count;
    return out;
}

std::vector<migrated_pick> migrate(const forward_horizon& h, double window) {
    return migrate(h.x, h.t, h.v_zero, h.k, window);
}

// The picks migrated with their fitted dips but their own times.
std::vector<depth_point> at_own_times(const forward_horizon& h) {
    horizon_fit fit = prepare_fit(h.x.data(), h.t.data(), h.x.size(), h.v_zero, 0);
    std::vector<dip_fit> fits(h.x.size());
    fit_picks(fit, h.x.data(), h.t.data(), 0, h.x.size(), fits.data());
    std::vector<depth_point> points;
    for (size_t i = 0; i < fits.size(); ++i) {
        if (fits[i].steep) continue;
        migrated_pick m =
            migrate_pick(h.x[i], h.t[i], fits[i].sine, static_cast<double>(h.v_zero) / h.k, h.k);
        points.push_back({m.x, m.z});
    }
    return points;
}

std::vector<depth_point> points_of(const std::vector<migrated_pick>& picks) {
    std::vector<depth_point> points;
    for (const migrated_pick& p : picks)
        if (!p.steep) points.push_back({p.x, p.z});
    return points;
}

// The picks as one thread of ray() migrates them in unmigrated depth: the
// depth along the vertical ray of a lone pick.
thread_local std::vector<double> ray_values;
void keep_segment(void*, representation, double xs, double vs, double xe, double ve, bool) {
    ray_values.insert(ray_values.end(), {xs, vs, xe, ve});
}
void keep_nothing(void*) {}
void no_range_error(void*, const char*) {}

std::vector<double> classic(float x1, float t1, float x2, float t2, int16_t migrated) {
    ray_values.clear();
    const sink_scope into_values(
        {nullptr, keep_segment, keep_nothing, keep_nothing, no_range_error});
    mig = migrated;
    unmig = !migrated;
    ray_start();
    fp_begin();
    ray(x1, t1, x2, t2, 2000, 0.5f);
    mig = unmig = 0;
    return ray_values;
}

const char* name_of(reflector_shape s) {
    switch (s) {
        case reflector_shape::plane_30:
            return "30 degree plane";
        case reflector_shape::plane_70:
            return "70 degree plane";
        case reflector_shape::dome:
            return "dome";
        case reflector_shape::folds:
            return "folds";
        case reflector_shape::syncline:
            break;
    }
    return "syncline";
}

constexpr reflector_shape all_shapes[] = {reflector_shape::plane_30, reflector_shape::plane_70,
                                          reflector_shape::dome, reflector_shape::folds,
                                          reflector_shape::syncline};

// The forward model itself: each true pick, migrated along the ray of its exact
// emergence sine, lands on the reflector point it came from, and the sines are
// the time dips of the picks, v0 / 2 dt/dx (by a five-pick stencil where five
// picks in a row lie evenly spaced).
TEST(forward_model, true_picks_migrate_onto_their_reflector_points) {
    for (reflector_shape shape : all_shapes) {
        for (file_units units : {metres_seconds, kilometres_seconds}) {
            forward_horizon h = forward_model({shape, 0, 1, units});
            SCOPED_TRACE(std::string(name_of(shape)) + (units.metres == 1 ? " in m" : " in km"));
            double v_k = static_cast<double>(h.v_zero) / h.k, scale = 10000 / units.metres;
            double worst = 0, worst_dip = 0;
            const std::vector<true_pick>& p = h.truth;
            for (size_t i = 0; i < p.size(); ++i) {
                migrated_pick m = migrate_pick(p[i].x, p[i].t, p[i].sine, v_k, h.k);
                worst = std::max({worst, std::fabs(m.x - p[i].reflector_x) / scale,
                                  std::fabs(m.z - p[i].reflector_z) / scale});
                if (i < 2 || i + 2 >= p.size()) continue;
                double step = p[i + 1].x - p[i].x;
                bool even = step != 0;
                for (size_t j = i - 2; j < i + 2; ++j)
                    even = even && std::fabs(p[j + 1].x - p[j].x - step) < 1e-9 * std::fabs(step);
                if (!even) continue;
                double dip =
                    (p[i - 2].t - 8 * p[i - 1].t + 8 * p[i + 1].t - p[i + 2].t) / (12 * step);
                worst_dip = std::max(worst_dip, std::fabs(h.v_zero / 2 * dip - p[i].sine));
            }
            EXPECT_LT(worst, 1e-9);
            EXPECT_LT(worst_dip, 1e-4);
            EXPECT_GT(p.size(), 400u);
        }
    }
}

// The accuracy goals with the window chosen from the picks. With jitter, the
// fitted times migrated take out at least half the distance that the picks'
// own times leave.
struct accuracy_case {
    reflector_shape shape;
    double jitter_ms;
    uint64_t seed;
    file_units units;
    double rms, p95, coverage;  // at most, at most, at least
};

TEST(pick_migration, auto_window_meets_the_accuracy_goals_on_the_forward_model) {
    const accuracy_case cases[] = {
        // No jitter: the picks' detail kept.
        {reflector_shape::plane_30, 0, 1, metres_seconds, 0.5, 1e9, 0.98},
        {reflector_shape::plane_70, 0, 1, metres_seconds, 0.5, 1e9, 0.98},
        {reflector_shape::dome, 0, 1, metres_seconds, 0.5, 1e9, 0.98},
        {reflector_shape::folds, 0, 1, metres_seconds, 0.5, 1e9, 0.98},
        // 1.5 ms: the noise smoothed away, in either unit.
        {reflector_shape::plane_30, 1.5, 1, metres_seconds, 3, 6, 0.98},
        {reflector_shape::plane_30, 1.5, 2, kilometres_seconds, 3, 6, 0.98},
        {reflector_shape::plane_70, 1.5, 1, metres_seconds, 3, 6, 0.98},
        {reflector_shape::plane_70, 1.5, 3, metres_ms, 3, 6, 0.98},
        {reflector_shape::dome, 1.5, 1, metres_seconds, 3, 6, 0.98},
        {reflector_shape::dome, 1.5, 2, kilometres_seconds, 3, 6, 0.98},
        {reflector_shape::folds, 1.5, 1, metres_seconds, 3, 6, 0.98},
        {reflector_shape::folds, 1.5, 3, metres_seconds, 3, 6, 0.98},
        // 4 ms on curved reflectors.
        {reflector_shape::dome, 4, 1, metres_seconds, 8, 1e9, 0},
        {reflector_shape::dome, 4, 2, metres_seconds, 8, 1e9, 0},
        {reflector_shape::folds, 4, 1, metres_seconds, 8, 1e9, 0},
        {reflector_shape::folds, 4, 2, kilometres_seconds, 8, 1e9, 0},
        // A trough whose picks turn back twice (no coverage goal: the picks
        // leave gaps on the reflector where x turns).
        {reflector_shape::syncline, 0, 1, metres_seconds, 0.5, 1e9, 0.95},
        {reflector_shape::syncline, 1.5, 1, metres_seconds, 3, 6, 0.9},
    };
    for (const accuracy_case& c : cases) {
        forward_horizon h = forward_model({c.shape, c.jitter_ms, c.seed, c.units});
        std::vector<migrated_pick> out = migrate(h, 0);
        accuracy a = measure(h, points_of(out));
        SCOPED_TRACE(std::string(name_of(c.shape)) + ", " + std::to_string(c.jitter_ms) +
                     " ms, seed " + std::to_string(c.seed));
        EXPECT_EQ(a.points, out.size()) << "steep picks";
        EXPECT_LE(a.rms, c.rms);
        EXPECT_LE(a.p95, c.p95);
        EXPECT_GE(a.coverage, c.coverage);
        if (c.jitter_ms > 0) {
            EXPECT_LE(a.rms, measure(h, at_own_times(h)).rms / 2);
        }
    }
}

// The same picks in km and s, m and s, m and ms migrate to the same places.
TEST(pick_migration, units_do_not_matter) {
    for (double window_m : {0.0, 510.0}) {
        forward_case c{reflector_shape::dome, 1.5, 3};
        forward_horizon in_m = forward_model(c);
        std::vector<migrated_pick> m = migrate(in_m, window_m);
        for (file_units units : {kilometres_seconds, metres_ms}) {
            c.units = units;
            forward_horizon other = forward_model(c);
            std::vector<migrated_pick> o = migrate(other, window_m / units.metres);
            ASSERT_EQ(o.size(), m.size());
            double worst = 0;
            for (size_t i = 0; i < m.size(); ++i)
                worst = std::max({worst, std::fabs(o[i].x * units.metres - m[i].x),
                                  std::fabs(o[i].z * units.metres - m[i].z)});
            EXPECT_LT(worst, 0.01)
                << "window " << window_m << " m, " << units.metres << " m a unit";
        }
    }
}

// A bust: the picker jumped 200 ms to another event and back, along ramps of
// 25 ms a trace (a sine of 2). Where the fitted sine reaches 1 the pick is
// steep: reported, counted, NaN; picks beyond any window's reach of the ramps
// keep the level horizon's depth along the vertical ray.
TEST(pick_migration, a_bust_in_the_picks_is_steep_and_not_migrated) {
    horizon h;
    for (int i = 0; i < 320; ++i) {
        h.x.push_back(12.5f * i);
        double up = std::clamp(0.025 * (i - 160), 0.0, 0.2);
        double down = std::clamp(0.025 * (i - 200), 0.0, 0.2);
        h.t.push_back(static_cast<float>(1 + up - down));
    }
    double level = classic(0, 1, 100, 1, 0)[1];
    for (double window : {0.0, 50.0}) {
        size_t steep = 0;
        std::vector<migrated_pick> out = migrate(h.x, h.t, 2000, 0.5f, window, &steep);
        size_t flagged = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            bool far = i < 119 || i > 249;
            if (out[i].steep) {
                ++flagged;
                EXPECT_TRUE(std::isnan(out[i].x) && std::isnan(out[i].z));
                EXPECT_FALSE(far) << "pick " << i << " far from the bust is steep";
            } else if (far) {
                EXPECT_NEAR(out[i].z, level, 1e-6) << "pick " << i;
                EXPECT_NEAR(out[i].x, h.x[i], 1e-6) << "pick " << i;
            }
        }
        EXPECT_EQ(steep, flagged) << "window " << window;
        for (size_t i : {163, 164, 165, 203, 204, 205})
            EXPECT_TRUE(out[i].steep) << "window " << window << ", pick " << i << " on a ramp";
    }
}

// A lone pick has dip 0: its depth is the depth along the vertical ray that
// ray() gives it, to the bit.
TEST(pick_migration, a_lone_pick_lands_at_its_vertical_ray_depth) {
    for (float t : {0.0f, 0.37f, 1.0f, 3.9f}) {
        std::vector<migrated_pick> out = migrate({1000}, {t}, 2000, 0.5f, 0);
        std::vector<double> vertical = classic(1000, t, 1000, t, 0);
        EXPECT_FALSE(out[0].steep);
        EXPECT_EQ(out[0].x, 1000);
        EXPECT_EQ(out[0].z, vertical[1]) << "t " << t;
    }
}

// Two picks 1 km apart take the dip of their secant: what ray() makes of the
// segment, whose 0.001 added to x2 - x1 moves it by less than a millimetre.
TEST(pick_migration, two_picks_take_their_secant_dip_as_ray_does) {
    for (float t2 : {1.2f, 0.8f}) {
        std::vector<migrated_pick> out = migrate({1000, 2000}, {1.0f, t2}, 2000, 0.5f, 0);
        std::vector<double> segment = classic(1000, 1.0f, 2000, t2, 1);
        for (int end = 0; end < 2; ++end) {
            EXPECT_NEAR(out[end].x, segment[2 * end], 1e-3) << "t2 " << t2 << ", end " << end;
            EXPECT_NEAR(out[end].z, segment[2 * end + 1], 1e-3) << "t2 " << t2 << ", end " << end;
        }
    }
}

// Three picks fix a parabola in time: each pick's dip is the parabola's.
// Within a window the fit is exact for any parabola, however the picks lie.
TEST(dip_fit, a_parabola_is_fitted_exactly) {
    struct row {
        std::vector<float> x;
        double window;
    } rows[] = {
        {{1000, 1012.5f, 1025}, 0},                       // three picks
        {{1000, 1012.5f, 1025}, 1e6},                     // shorter than the window
        {{1000, 1030, 1040, 1100, 1250}, 0},              // uneven spacing
        {{1000, 1000, 1012.5f, 1012.5f, 1025, 1025}, 0},  // every x twice
        {{1250, 1100, 1040, 1030, 1000}, 120},            // right to left
    };
    auto time = [](double x) { return 1 + 2e-4 * (x - 1000) + 1e-6 * (x - 1000) * (x - 1000); };
    for (const row& r : rows) {
        std::vector<float> t;
        for (float x : r.x) t.push_back(static_cast<float>(time(x)));
        horizon_fit fit = prepare_fit(r.x.data(), t.data(), r.x.size(), 2000, r.window);
        for (size_t i = 0; i < r.x.size(); ++i) {
            dip_fit f = fit_pick(fit, r.x.data(), t.data(), i);
            double exact = 1000 * (2e-4 + 2e-6 * (r.x[i] - 1000));
            EXPECT_FALSE(f.steep);
            EXPECT_NEAR(f.sine, exact, 2e-4) << "pick " << i << " of " << r.x.size();
            EXPECT_NEAR(f.t, t[i], 1e-6) << "pick " << i << " of " << r.x.size();
        }
    }
}

// Horizons with nothing or too little to fit: every pick migrated or steep,
// no other NaN, no floating-point flag (checked in migrate).
TEST(pick_migration, degenerate_horizons_migrate_without_faults) {
    struct row {
        const char* what;
        horizon h;
        double window;
        size_t steep;
    } rows[] = {
        {"a repeated pick", {{1000, 1000, 1012.5f, 1025}, {1, 1, 1, 1}}, 0, 0},
        {"one pick five times", {{1000, 1000, 1000, 1000, 1000}, {1, 1, 1, 1, 1}}, 0, 0},
        {"two times at one x", {{1000, 1000}, {1, 1.1f}}, 0, 2},
        {"a vertical run of picks", {{1000, 1000, 1000}, {1, 1.1f, 1.2f}}, 40, 3},
        {"a window shorter than the spacing", {{0, 100, 200, 300}, {1, 1.01f, 1.03f, 1.06f}}, 1, 0},
        {"x tiny apart", {{1000, 1000.0001f, 1000.0002f}, {1, 1, 1}}, 0, 0},
        {"a horizon that turns back at once", {{1000, 1100, 1000}, {1, 1.01f, 1.02f}}, 0, 0},
        {"times at k t / 2 near 0", {{0, 12.5f, 25}, {0, 1e-30f, 2e-30f}}, 0, 0},
    };
    for (const row& r : rows) {
        size_t steep = 0;
        std::vector<migrated_pick> out = migrate(r.h.x, r.h.t, 2000, 0.5f, r.window, &steep);
        EXPECT_EQ(steep, r.steep) << r.what;
        for (const migrated_pick& p : out)
            EXPECT_TRUE(p.steep ? std::isnan(p.x) && std::isnan(p.z)
                                : std::isfinite(p.x) && std::isfinite(p.z))
                << r.what;
    }
    EXPECT_EQ(migrate({}, {}, 2000, 0.5f, 0).size(), 0u);
}

// The trough's picks turn back twice, at cusps, and each stretch between the
// turns is fitted on its own: each pick lands near its own reflector point.
// (Fitted across the turns, the picks of the other stretch pull the dips
// near them: 2.6 m RMS and 29 m at worst.)
TEST(pick_migration, a_horizon_that_turns_back_is_fitted_between_its_turns) {
    forward_horizon h = forward_model({reflector_shape::syncline, 0, 1});
    std::vector<migrated_pick> out = migrate(h, 0);
    size_t turns = 0;
    float way = 0;
    double sum = 0, worst = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float step = i > 0 ? h.x[i] - h.x[i - 1] : 0;
        if (step * way < 0) ++turns;
        if (step != 0) way = step;
        double d = std::hypot(out[i].x - h.truth[i].reflector_x, out[i].z - h.truth[i].reflector_z);
        sum += d * d;
        worst = std::max(worst, d);
    }
    EXPECT_EQ(turns, 2u) << "the forward model's trough should turn back twice";
    EXPECT_LT(std::sqrt(sum / out.size()), 1.5);
    EXPECT_LT(worst, 15);
    EXPECT_LT(measure(h, points_of(out)).rms, 0.01);
}

// A horizon picked right to left migrates to the places of the same picks
// picked left to right, and one that turns back as well, whether at a pick of
// its own or where two picks share the x of the turn.
TEST(pick_migration, direction_of_picking_does_not_matter) {
    forward_horizon dome = forward_model({reflector_shape::dome, 1.5, 4});
    forward_horizon trough = forward_model({reflector_shape::syncline, 1.5, 4});
    horizon single_turns;
    for (size_t i = 0; i < trough.x.size(); ++i) {
        if (i > 0 && trough.x[i] == trough.x[i - 1]) continue;
        single_turns.x.push_back(trough.x[i]);
        single_turns.t.push_back(trough.t[i]);
    }
    struct row {
        const char* what;
        horizon h;
    } rows[] = {{"dome", {dome.x, dome.t}},
                {"trough", {trough.x, trough.t}},
                {"trough turning at single picks", single_turns}};
    for (const row& r : rows) {
        std::vector<float> x(r.h.x.rbegin(), r.h.x.rend()), t(r.h.t.rbegin(), r.h.t.rend());
        std::vector<migrated_pick> forward = migrate(r.h.x, r.h.t, 2000, 0.5f, 400);
        std::vector<migrated_pick> backward = migrate(x, t, 2000, 0.5f, 400);
        double worst = 0;
        for (size_t i = 0; i < forward.size(); ++i) {
            const migrated_pick& b = backward[forward.size() - 1 - i];
            worst = std::max({worst, std::fabs(forward[i].x - b.x), std::fabs(forward[i].z - b.z)});
        }
        EXPECT_LT(worst, 1e-6) << r.what;
    }
}

// Two straight lines in time that meet at a kink: a pick whose window (its
// length along the horizon, slid whole into the horizon at its ends) keeps
// clear of the kink has its line's dip; one whose window reaches well past it
// has not.
TEST(dip_fit, a_fixed_window_is_honoured) {
    horizon h;
    const double slope_before = 4e-4, slope_after = -2e-4;  // s/m: sines 0.4 and -0.2
    for (int i = 0; i <= 320; ++i) {
        double x = 12.5 * i;
        h.x.push_back(static_cast<float>(x));
        h.t.push_back(static_cast<float>(1 + (x < 2000 ? slope_before : slope_after) * (x - 2000)));
    }
    for (double window : {200.0, 600.0}) {
        horizon_fit fit = prepare_fit(h.x.data(), h.t.data(), h.x.size(), 2000, window);
        double kink = fit.along[160];
        for (size_t i = 0; i < h.x.size(); ++i) {
            dip_fit f = fit_pick(fit, h.x.data(), h.t.data(), i);
            double line = 1000 * (i < 160 ? slope_before : slope_after);
            double clear = std::fabs(fit.along[i] - kink) - window / 2;
            if (clear > 20) {
                EXPECT_NEAR(f.sine, line, 1e-4) << "window " << window << ", pick " << i;
            } else if (clear < -20) {
                EXPECT_GT(std::fabs(f.sine - line), 1e-3) << "window " << window << ", pick " << i;
            }
        }
    }
}

// fit_picks carries its sums from pick to pick: the fits of fit_pick, which
// sums each window afresh, to rounding, and no floating-point flag. Also on a
// horizon that a random search found: x falls from 2e38 to 1e-41 within a run,
// where what the picks taken away leave behind in the sums once swamped those
// of the picks left, and overflowed.
TEST(dip_fit, fits_in_turn_match_fits_one_by_one) {
    struct row {
        std::string what;
        horizon h;
        float v_zero;
    };
    std::vector<row> rows;
    for (reflector_shape shape : all_shapes) {
        for (double jitter : {0.0, 4.0}) {
            forward_horizon h = forward_model({shape, jitter, 5});
            rows.push_back({std::string(name_of(shape)) + ", " + std::to_string(jitter) + " ms",
                            {h.x, h.t},
                            h.v_zero});
        }
    }
    rows.push_back({"x from 2e38 to 1e-41",
                    {{0x1p-149f,
                      0x1p-148f,
                      0x1.193f1cp-1f,
                      -0x1.bf43c6p+2f,
                      -0x1.56fa4p-2f,
                      0x1.9bb522p+127f,
                      0x1.9bb52p+127f,
                      0x1.9bb51ep+127f,
                      0x1.9bb51cp+127f,
                      0x1.9bb51ap+127f,
                      0x1.9bb518p+127f,
                      0x1.9bb516p+127f,
                      0x1.9bb514p+127f,
                      0x1.9bb512p+127f,
                      0x1.9bb51p+127f,
                      0,
                      0,
                      -0x1.e324p-135f,
                      0x1.5fcp-136f,
                      0x1.9aacp-135f,
                      0x1.2dfp-135f,
                      0x1.a27p-135f},
                     {0,
                      0,
                      0,
                      0,
                      0,
                      0x1.fddbb8p-1f,
                      -0x1.2250dcp+2f,
                      -0x1.0f79e4p+4f,
                      -0x1.573a34p+3f,
                      -0x1.886688p+3f,
                      -0x1.89d97p+0f,
                      0x1.aa4008p-2f,
                      0x1.d82824p+0f,
                      -0x1.356a7cp+2f,
                      -0x1.da1c26p+1f,
                      0x1.fa1cccp+126f,
                      -0x1.0e7d6ep+127f,
                      0,
                      0,
                      0,
                      0,
                      0}},
                    3e38f});
    for (const row& r : rows) {
        const std::vector<float>& x = r.h.x;
        const std::vector<float>& t = r.h.t;
        size_t n = x.size();
        for (double window : {0.0, 1e-300, 100.0, 1000.0, 1e5}) {
            fp_begin();
            horizon_fit fit = prepare_fit(x.data(), t.data(), n, r.v_zero, window);
            std::vector<dip_fit> in_turn(n);
            fit_picks(fit, x.data(), t.data(), 0, n / 3, in_turn.data());
            fit_picks(fit, x.data(), t.data(), n / 3, n - n / 3, in_turn.data() + n / 3);
            for (size_t i = 0; i < n; ++i) {
                dip_fit one = fit_pick(fit, x.data(), t.data(), i);
                SCOPED_TRACE(r.what + ", window " + std::to_string(window) + ", pick " +
                             std::to_string(i));
                ASSERT_EQ(one.steep, in_turn[i].steep);
                ASSERT_NEAR(one.sine, in_turn[i].sine, 1e-9 * std::max(1.0, std::fabs(one.sine)));
                ASSERT_NEAR(one.t, in_turn[i].t, 1e-9 * std::max(1.0, std::fabs(one.t)));
            }
            ASSERT_EQ(fp_raised(), 0) << r.what << ", window " << window;
        }
    }
}

// The same horizon migrated on four threads at once gives the same bits as on
// this one.
TEST(pick_migration, threads_get_the_same_bits) {
    forward_horizon h = forward_model({reflector_shape::folds, 1.5, 6});
    std::vector<migrated_pick> here = migrate(h, 0);
    std::vector<std::vector<migrated_pick>> there(4, std::vector<migrated_pick>(h.x.size()));
    std::vector<std::thread> threads;
    for (std::vector<migrated_pick>& out : there)
        threads.emplace_back([&h, &out] {
            fp_begin();
            migrate_horizon(h.x.data(), h.t.data(), h.x.size(), h.v_zero, h.k, 0, out.data());
        });
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<migrated_pick>& out : there)
        for (size_t i = 0; i < here.size(); ++i)
            ASSERT_TRUE(std::memcmp(&out[i].x, &here[i].x, sizeof(double)) == 0 &&
                        std::memcmp(&out[i].z, &here[i].z, sizeof(double)) == 0)
                << "pick " << i;
}

struct run_stopped : std::runtime_error {
    run_stopped() : std::runtime_error("stopped") {}
};
[[noreturn]] void throw_stop(int) { throw run_stopped(); }

// k = 0 stops the run as it stops ray(), and so does a depth beyond the double
// range, after the range errors of exp, sinh and cosh are said.
TEST(pick_migration, stops_as_the_conversion_stops) {
    struct row {
        float t, k;
        const char* said;
    } rows[] = {
        {1, 0, "Floating point error: Divide by 0.\n"},
        {3000, 0.5f,
         "exp: OVERFLOW error\nsinh: OVERFLOW error\ncosh: OVERFLOW error\n"
         "Floating point error: Overflow.\n"},
    };
    end_run_with(throw_stop);
    for (const row& r : rows) {
        std::vector<migrated_pick> out(1);
        float x = 1000;
        fp_begin();
        testing::internal::CaptureStderr();
        EXPECT_THROW(migrate_horizon(&x, &r.t, 1, 2000, r.k, 0, out.data()), run_stopped);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.said);
    }
    end_run_with(nullptr);
    fp_begin();
}

}  // namespace
