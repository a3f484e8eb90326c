// The number scanner over a horizon text of a million records in a temporary
// file (read through the page cache).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/records/block_scan.h"
#include "app/records/scanner.h"

namespace {

constexpr int64_t records = 1'000'000;

// "0 X T" records as hzplot's users write them: "%.2f %.4f".
FILE* horizon_text() {
    static FILE* file = [] {
        FILE* f = std::tmpfile();
        if (f == nullptr) return f;
        uint64_t r = 99;
        for (int64_t i = 0; i < records; ++i) {
            r = r * 6364136223846793005ull + 1442695040888963407ull;
            double u = static_cast<double>(r >> 11) * 0x1.0p-53;
            std::fprintf(f, "0 %.2f %.4f\n", u * 10000, 0.2 + u * 3.6);
        }
        std::fflush(f);
        return f;
    }();
    return file;
}

bool rewind_scanner(benchmark::State& state) {
    FILE* f = horizon_text();
    if (f == nullptr || lseek(fileno(f), 0, SEEK_SET) != 0) {
        state.SkipWithError("cannot make the temporary horizon text");
        return false;
    }
    scan_start(f);
    return true;
}

// Every token as a float (the codes too).
void bm_scan_float(benchmark::State& state) {
    horizon_text();  // made before the timing starts
    int64_t tokens = 0;
    for (auto _ : state) {
        if (!rewind_scanner(state)) return;
        float v;
        while (scan_float(&v) == scan_number) ++tokens;
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(tokens);
}
BENCHMARK(bm_scan_float)->Unit(benchmark::kMillisecond);

// Records as the record loop reads them: code, x, t.
void bm_scan_record(benchmark::State& state) {
    horizon_text();
    int64_t read = 0;
    for (auto _ : state) {
        if (!rewind_scanner(state)) return;
        int32_t code;
        float x, t;
        while (scan_quick_record(&code, &x, &t) ||
               (scan_code(&code) == scan_number && scan_float(&x) == scan_number &&
                scan_float(&t) == scan_number))
            ++read;
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(read);
}
BENCHMARK(bm_scan_record)->Unit(benchmark::kMillisecond);

// The tokens and line ends of a megabyte of such text, as the pipeline counts
// every block: sixteen bytes at a time, and byte by byte.
void bm_count(benchmark::State& state, scan_counts (*count)(const char*, size_t, bool)) {
    std::string text;
    uint64_t r = 5;
    while (text.size() < (1u << 20)) {
        r = r * 6364136223846793005ull + 1442695040888963407ull;
        double u = static_cast<double>(r >> 11) * 0x1.0p-53;
        char line[64];
        text += std::string(
            line, std::snprintf(line, sizeof line, "0 %.2f %.4f\n", u * 10000, 0.2 + u * 3.6));
    }
    for (auto _ : state) benchmark::DoNotOptimize(count(text.data(), text.size(), false));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
void bm_scan_count(benchmark::State& state) { bm_count(state, scan_count); }
void bm_scan_count_plain(benchmark::State& state) { bm_count(state, scan_count_plain); }
BENCHMARK(bm_scan_count);
BENCHMARK(bm_scan_count_plain);

}  // namespace
