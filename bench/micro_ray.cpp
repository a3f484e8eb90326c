// ray per representation: conversion and drawing of one segment on the memory
// device, without the listing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/micro_graphics.h"
#include "convert/ray.h"
#include "core/run_state.h"

namespace {

struct point {
    float x, t;
};

// A walk across the plot with segments of 2 to 25 m and gentle to steep dips.
std::vector<point> walk() {
    std::vector<point> points(4097);
    uint64_t r = 7;
    auto uniform = [&r] {
        r = r * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(static_cast<double>(r >> 11) * 0x1.0p-53);
    };
    float x = 100, t = 1.5f;
    for (point& p : points) {
        p = {x, t};
        x += 2 + 23 * uniform();
        if (x > 9900) x = 100;
        t += 0.02f * (uniform() - 0.5f);
    }
    return points;
}

// step 1: each segment starts where the last one ended, as along a horizon;
// step 2: segments that share no pick, so that nothing kept for a pick is
// used again.
void bm_ray_step(benchmark::State& state, size_t step, int16_t migrated, int16_t unmigrated,
                 int16_t time) {
    open_memory_graphics();
    mig = migrated;
    unmig = unmigrated;
    tim = time;
    output_file = 0;
    const std::vector<point> points = walk();
    ray_start();
    size_t i = 0;
    for (auto _ : state) {
        ray(points[i].x, points[i].t, points[i + 1].x, points[i + 1].t, 2000, 0.5f);
        i = (i + step) % (points.size() - 1);
    }
    mig = unmig = tim = 0;
    state.SetItemsProcessed(state.iterations());
}

void bm_ray(benchmark::State& state, int16_t migrated, int16_t unmigrated, int16_t time) {
    bm_ray_step(state, 1, migrated, unmigrated, time);
}

void bm_ray_unshared(benchmark::State& state, int16_t migrated, int16_t unmigrated, int16_t time) {
    bm_ray_step(state, 2, migrated, unmigrated, time);
}

BENCHMARK_CAPTURE(bm_ray, migrated, 1, 0, 0);
BENCHMARK_CAPTURE(bm_ray, unmigrated, 0, 1, 0);
BENCHMARK_CAPTURE(bm_ray, time, 0, 0, 1);
BENCHMARK_CAPTURE(bm_ray_unshared, migrated, 1, 0, 0);
BENCHMARK_CAPTURE(bm_ray_unshared, unmigrated, 0, 1, 0);

}  // namespace
