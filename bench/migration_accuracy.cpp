// The accuracy of migrated picks against the forward model, and the time per
// pick of migrate_horizon against ray() per segment.
//
//   migration_accuracy [--seeds N] [--no-timing]
//   migration_accuracy --time-file FILE
//
// For each reflector, jitter and seed: the RMS and 95th percentile of the
// migrated picks' distances from the true reflector (m) and the share of the
// lit reflector they cover, for the automatic window ("auto"; "auto own t"
// migrates each pick's own time with the fitted dip), for fixed windows, and
// for the classic per-segment migration of ray(), both ends of every
// segment, collected by a sink. Then one thread's time
// per pick on 2 000 000 picks: 2500 horizons of the dome and the folds with
// 1.5 ms of jitter. With --time-file, only one thread's time per pick on the
// horizons of FILE, such as bench/picks.sh's inputs, for the automatic
// window: its choice, the fits and migrate_horizon.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "convert/dip_fit.h"
#include "convert/pick_migration.h"
#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_state.h"
#include "tests/forward_model.h"

namespace {

constexpr double fixed_windows_m[] = {50, 100, 200, 400, 800, 1600};

thread_local std::vector<depth_point>* collected = nullptr;

void collect(void*, representation, double xs, double zs, double xe, double ze, bool) {
    collected->push_back({xs, zs});
    collected->push_back({xe, ze});
}

void ignore(void*, representation, double, double, double, double, bool) {}
void keep_nothing(void*) {}
void no_range_error(void*, const char*) {}

std::vector<depth_point> classic(const forward_horizon& h) {
    std::vector<depth_point> points;
    collected = &points;
    const sink_scope into_points({nullptr, collect, keep_nothing, keep_nothing, no_range_error});
    mig = 1;
    ray_start();
    for (size_t i = 1; i < h.x.size(); ++i)
        ray(h.x[i - 1], h.t[i - 1], h.x[i], h.t[i], h.v_zero, h.k);
    return points;
}

// The picks migrated with the fitted dip, at the fitted time or their own.
std::vector<depth_point> fitted(const forward_horizon& h, double window, bool own_time,
                                size_t& steep) {
    size_t n = h.x.size();
    horizon_fit fit = prepare_fit(h.x.data(), h.t.data(), n, h.v_zero, window);
    double v_k = static_cast<long double>(h.v_zero) / h.k;
    std::vector<depth_point> points;
    steep = 0;
    for (size_t i = 0; i < n; ++i) {
        dip_fit f = fit_pick(fit, h.x.data(), h.t.data(), i);
        if (f.steep) {
            ++steep;
            continue;
        }
        migrated_pick m = migrate_pick(h.x[i], own_time ? h.t[i] : f.t, f.sine, v_k, h.k);
        points.push_back({m.x, m.z});
    }
    return points;
}

double chosen_window_m(const forward_horizon& h) {
    horizon_fit fit = prepare_fit(h.x.data(), h.t.data(), h.x.size(), h.v_zero, 0);
    return 2 * fit.half_window * h.units.metres;
}

void row(const char* method, const accuracy& a, size_t steep) {
    std::printf("  %-14s rms %8.3f  p95 %8.3f  covered %6.2f%%  steep %zu\n", method, a.rms, a.p95,
                100 * a.coverage, steep);
}

const char* name_of(reflector_shape s) {
    switch (s) {
        case reflector_shape::plane_30:
            return "plane 30";
        case reflector_shape::plane_70:
            return "plane 70";
        case reflector_shape::dome:
            return "dome";
        case reflector_shape::folds:
            return "folds";
        case reflector_shape::syncline:
            break;
    }
    return "syncline";
}

void accuracy_table(int seeds) {
    const reflector_shape shapes[] = {reflector_shape::plane_30, reflector_shape::plane_70,
                                      reflector_shape::dome, reflector_shape::folds,
                                      reflector_shape::syncline};
    for (reflector_shape shape : shapes) {
        for (double jitter : {0.0, 1.5, 4.0}) {
            for (int seed = 1; seed <= (jitter == 0 ? 1 : seeds); ++seed) {
                forward_horizon h = forward_model({shape, jitter, static_cast<uint64_t>(seed)});
                std::printf("%s, %.1f ms, seed %d: %zu picks, auto window %.1f m\n", name_of(shape),
                            jitter, seed, h.x.size(), chosen_window_m(h));
                size_t steep;
                std::vector<depth_point> p = fitted(h, 0, false, steep);
                row("auto", measure(h, p), steep);
                p = fitted(h, 0, true, steep);
                row("auto own t", measure(h, p), steep);
                for (double w : fixed_windows_m) {
                    p = fitted(h, w / h.units.metres, false, steep);
                    row(("fixed " + std::to_string(static_cast<int>(w))).c_str(), measure(h, p),
                        steep);
                }
                row("classic", measure(h, classic(h)), 0);
            }
        }
    }
}

struct horizon_set {
    std::vector<forward_horizon> kinds;
    size_t copies;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds for one pass of the horizon set through migrate_horizon.
double migrate_set(const horizon_set& set, double window, std::vector<migrated_pick>& out) {
    auto start = std::chrono::steady_clock::now();
    for (size_t c = 0; c < set.copies; ++c)
        for (const forward_horizon& h : set.kinds)
            migrate_horizon(h.x.data(), h.t.data(), h.x.size(), h.v_zero, h.k, window, out.data());
    return seconds_since(start);
}

// Seconds for one pass of the horizon set fitted by fit_pick, each window
// summed afresh (the plain form of migrate_horizon's fit_picks), and migrated.
double plain_set(const horizon_set& set, double window, std::vector<migrated_pick>& out) {
    auto start = std::chrono::steady_clock::now();
    for (size_t c = 0; c < set.copies; ++c) {
        for (const forward_horizon& h : set.kinds) {
            horizon_fit fit = prepare_fit(h.x.data(), h.t.data(), h.x.size(), h.v_zero, window);
            double v_k = static_cast<long double>(h.v_zero) / h.k;
            for (size_t i = 0; i < h.x.size(); ++i) {
                dip_fit f = fit_pick(fit, h.x.data(), h.t.data(), i);
                out[i] = migrate_pick(h.x[i], f.t, f.sine, v_k, h.k);
            }
        }
    }
    return seconds_since(start);
}

// Seconds for one pass of the horizon set through ray, segment by segment.
double ray_set(const horizon_set& set) {
    const sink_scope into_nothing({nullptr, ignore, keep_nothing, keep_nothing, no_range_error});
    mig = 1;
    ray_start();
    auto start = std::chrono::steady_clock::now();
    for (size_t c = 0; c < set.copies; ++c)
        for (const forward_horizon& h : set.kinds)
            for (size_t i = 1; i < h.x.size(); ++i)
                ray(h.x[i - 1], h.t[i - 1], h.x[i], h.t[i], h.v_zero, h.k);
    return seconds_since(start);
}

// The runs take turns, five rounds, and each keeps its best time, so that
// the ratios hold on a machine with other work.
void timing() {
    horizon_set set{{forward_model({reflector_shape::dome, 1.5, 1}),
                     forward_model({reflector_shape::folds, 1.5, 1})},
                    0};
    size_t per_pair = set.kinds[0].x.size() + set.kinds[1].x.size();
    set.copies = (2000000 + per_pair - 1) / per_pair;
    size_t picks = set.copies * per_pair, segments = picks - 2 * set.copies;
    std::vector<migrated_pick> out(std::max(set.kinds[0].x.size(), set.kinds[1].x.size()));
    const double windows[] = {0, 200, 500};
    constexpr size_t runs = std::size(windows);
    double best[2 * runs + 1];  // migrate_horizon, the plain form, ray
    std::fill(std::begin(best), std::end(best), 1e9);
    for (int round = 0; round < 5; ++round) {
        for (size_t w = 0; w < runs; ++w) {
            best[w] = std::min(best[w], migrate_set(set, windows[w], out));
            best[runs + w] = std::min(best[runs + w], plain_set(set, windows[w], out));
        }
        best[2 * runs] = std::min(best[2 * runs], ray_set(set));
    }
    double ray_ns = best[2 * runs] / segments * 1e9;
    for (size_t w = 0; w < 2 * runs; ++w) {
        double ns = best[w] / picks * 1e9, window = windows[w % runs];
        std::printf("%s, window %s: %.1f ns per pick, %.2f x ray (%zu picks)\n",
                    w < runs ? "migrate_horizon" : "fit_pick one by one",
                    window == 0 ? "auto" : std::to_string(static_cast<int>(window)).c_str(), ns,
                    ns / ray_ns, picks);
    }
    std::printf("ray, migrated: %.1f ns per segment\n", ray_ns);
}

// The horizons of a horizon file whose records are "code x t", after its two
// lines of settings, with its v_zero and k (codes other than 0, 1 and -1 are
// skipped, as the program skips them); none where it cannot be read.
struct file_horizons {
    std::vector<std::vector<float>> x, t;
    float v_zero = 0, k = 0;
    size_t picks = 0;
};

file_horizons read_horizons(const char* path) {
    file_horizons f;
    FILE* in = std::fopen(path, "r");
    if (in == nullptr) return f;
    float settings[4];
    if (std::fscanf(in, "%f %f %f %f %f %f", &f.v_zero, &f.k, &settings[0], &settings[1],
                    &settings[2], &settings[3]) == 6) {
        int code;
        float x, t;
        while (std::fscanf(in, "%d %f %f", &code, &x, &t) == 3 && code != -1) {
            if (code != 0 && code != 1) continue;
            if (code == 1 || f.x.empty()) {
                f.x.emplace_back();
                f.t.emplace_back();
            }
            if (code == 1) continue;
            f.x.back().push_back(x);
            f.t.back().push_back(t);
            ++f.picks;
        }
    }
    std::fclose(in);
    return f;
}

// One thread's time per pick on a file's horizons, the best of five rounds:
// the automatic window's choice alone (prepare_fit), the fits with the window
// chosen (fit_picks), and migrate_horizon, which does both and migrates.
int time_file(const char* path) {
    file_horizons f = read_horizons(path);
    if (f.picks == 0) {
        std::fprintf(stderr, "migration_accuracy: no picks read from %s\n", path);
        return 1;
    }
    size_t longest = 0;
    for (const std::vector<float>& x : f.x) longest = std::max(longest, x.size());
    std::vector<horizon_fit> fits(f.x.size());
    std::vector<dip_fit> fitted(longest);
    std::vector<migrated_pick> out(longest);
    double best[3] = {1e9, 1e9, 1e9};
    for (int round = 0; round < 5; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (size_t h = 0; h < f.x.size(); ++h)
            fits[h] = prepare_fit(f.x[h].data(), f.t[h].data(), f.x[h].size(), f.v_zero, 0);
        best[0] = std::min(best[0], seconds_since(start));
        start = std::chrono::steady_clock::now();
        for (size_t h = 0; h < f.x.size(); ++h)
            fit_picks(fits[h], f.x[h].data(), f.t[h].data(), 0, f.x[h].size(), fitted.data());
        best[1] = std::min(best[1], seconds_since(start));
        start = std::chrono::steady_clock::now();
        for (size_t h = 0; h < f.x.size(); ++h)
            migrate_horizon(f.x[h].data(), f.t[h].data(), f.x[h].size(), f.v_zero, f.k, 0,
                            out.data());
        best[2] = std::min(best[2], seconds_since(start));
    }
    const char* what[] = {"window choice (prepare_fit)", "fits (fit_picks)", "migrate_horizon"};
    std::printf("%s: %zu horizons, %zu picks, automatic window\n", path, f.x.size(), f.picks);
    for (int w = 0; w < 3; ++w)
        std::printf("  %-28s %6.1f ns per pick\n", what[w], best[w] / f.picks * 1e9);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 3;
    bool timed = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
            seeds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-timing") == 0) {
            timed = false;
        } else if (std::strcmp(argv[i], "--time-file") == 0 && i + 1 < argc) {
            fp_begin();
            return time_file(argv[i + 1]);
        }
    }
    fp_begin();
    accuracy_table(seeds);
    if (timed) timing();
    return 0;
}
