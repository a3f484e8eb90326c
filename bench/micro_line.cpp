// line() on the memory device, one case per kind of line the plot hands over.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/micro_graphics.h"
#include "gfx/graphics.h"

namespace {

struct segment {
    int64_t x1, y1, x2, y2;
};

void bm_line(benchmark::State& state, segment s) {
    open_memory_graphics();
    setcolor(12);
    for (auto _ : state) line(s.x1, s.y1, s.x2, s.y2);
    state.SetItemsProcessed(state.iterations());
}

constexpr int64_t far = 1'000'000'000'000;

// Neighbouring ends, as most segments of a dense horizon are.
BENCHMARK_CAPTURE(bm_line, adjacent, segment{300, 200, 301, 201});
BENCHMARK_CAPTURE(bm_line, short, segment{300, 200, 307, 204});
BENCHMARK_CAPTURE(bm_line, steep, segment{300, 0, 303, 479});
BENCHMARK_CAPTURE(bm_line, long_diagonal, segment{0, 0, 639, 479});
BENCHMARK_CAPTURE(bm_line, clipped, segment{320, 240, 2320, 1240});
BENCHMARK_CAPTURE(bm_line, far_ends_crossing, segment{-far, -far * 3 / 4, far, far * 3 / 4});
BENCHMARK_CAPTURE(bm_line, far_off_unseen, segment{-far, far, far, far + 5});

}  // namespace
