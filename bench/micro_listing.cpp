// listing_point: the formatting of one listing line, written to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "listing/listing.h"

namespace {

void bm_listing_point(benchmark::State& state) {
    // Positions and depths with the spread of a real listing.
    std::vector<double> values(4096);
    uint64_t r = 12345;
    for (double& v : values) {
        r = r * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<double>(r >> 11) * 0x1.0p-53 * 10000.0;
    }
    if (!listing_open("/dev/null", nullptr).ok() || !listing_start().ok()) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        listing_point(values[i], values[i + 1]);
        i = (i + 2) % values.size();
    }
    (void)listing_close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_listing_point);

}  // namespace
