#include "python/parallel_convert.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/processors.h"

namespace {

using ld = long double;

// Below this many values a chunk costs more to start than it saves
// (bench/python_peers.py: depth() and convert() against numpy).
constexpr size_t least_chunk = 1 << 15;

// Pieces taken by each thread, on average: taken as the threads come free,
// so that a thread the machine's other work slows holds up the call little
// (bench/python_peers.py beside a build on half the processors: depth() of
// 2 000 000 picks 36-40 ms in one chunk a thread, where it takes 7 ms alone).
constexpr size_t pieces_per_thread = 8;

// work(begin, end) on pieces of [0, n), on threads where there are several;
// false where one ended by a floating-point event, after which no piece is
// begun.
template <class work_on>
bool in_chunks(size_t n, const work_on& work) {
    const unsigned threads = convert_threads(n);
    const size_t step = threads == 1 ? n
                                     : std::max(least_chunk, (n + pieces_per_thread * threads - 1) /
                                                                 (pieces_per_thread * threads));
    std::atomic<size_t> next = 0;
    std::atomic<bool> clean = true;
    auto take_pieces = [&] {
        fp_ahead = true;  // a stop or a range error throws, unsaid
        for (size_t begin; clean && (begin = next.fetch_add(step)) < n;) {
            std::feclearexcept(FE_ALL_EXCEPT);
            try {
                work(begin, std::min(n, begin + step));
            } catch (const fp_ahead_event&) {
                clean = false;
            }
        }
        fp_ahead = false;
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    try {
        for (unsigned i = 1; i < threads; ++i) workers.emplace_back(take_pieces);
    } catch (const std::exception&) {
        // fewer threads than wanted: those there are take the rest
    }
    take_pieces();
    for (std::thread& worker : workers) worker.join();
    return clean;
}

// The depth along the vertical ray of a pick at time t, as ray() gives it;
// throws where the exponent could leave the double range, which ray() would
// report, or where the depth is not finite.
[[gnu::always_inline]] inline double depth_at(float t, float k, double v_k) {
    const double exponent = static_cast<double>(k) * t / 2;
    // cosh and sinh stay finite below 709; NaN fails the test too.
    if (!(std::fabs(exponent) <= 709.0)) throw fp_ahead_event{};
    const double cosh = std::cosh(exponent);
    const double sinh = std::sinh(exponent);
    const double depth = ((static_cast<ld>(cosh) + sinh) - 1) * v_k;
    if (!std::isfinite(depth)) throw fp_ahead_event{};
    return depth;
}

// Times of consecutive picks are often the same, where they are written to
// a few decimals along a flat horizon: the same bits give the same depth.
inline bool same_time(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// v_zero / k as ray() forms it, or false where it is not finite.
bool velocity_quotient(float v_zero, float k, double* v_k) {
    const ld quotient = static_cast<ld>(v_zero) / k;
    if (!std::isfinite(quotient)) return false;
    *v_k = static_cast<double>(quotient);
    return true;
}

void take_none(void*) {}
void range_error_ahead(void*, const char* function_name) { fp_range_error(function_name); }

}  // namespace

void write_segment_at(void* context, representation, double xs, double vs, double xe, double ve,
                      bool) {
    double*& out = *static_cast<double**>(context);
    out[0] = xs;
    out[1] = vs;
    out[2] = xe;
    out[3] = ve;
    out += 4;
}

unsigned threads_wanted() {
    long threads = usable_processors();
    if (const char* given = std::getenv("HZPLOT_THREADS"); given != nullptr) {
        char* end = nullptr;
        const long value = std::strtol(given, &end, 10);
        if (end != given && *end == '\0' && value >= 1 && value <= 1024) threads = value;
    }
    return static_cast<unsigned>(threads);
}

unsigned convert_threads(size_t n) {
    const size_t threads = threads_wanted();
    const size_t most = std::max<size_t>(1, n / least_chunk);
    return static_cast<unsigned>(std::min(threads, most));
}

bool convert_segments_in_chunks(const float* x, const float* t, size_t n, float v_zero, float k,
                                double* segments) {
    if (n < 2) return true;
    return in_chunks(n - 1, [&](size_t begin, size_t end) {
        double* out = segments + 4 * begin;
        const sink_scope into({&out, write_segment_at, take_none, take_none, range_error_ahead});
        ray_start();
        for (size_t i = begin + 1; i <= end; ++i) ray(x[i - 1], t[i - 1], x[i], t[i], v_zero, k);
    });
}

bool vertical_depths_in_chunks(const float* t, size_t n, float v_zero, float k, double* depths) {
    double v_k;
    if (!velocity_quotient(v_zero, k, &v_k)) return false;
    return in_chunks(n, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            depths[i] =
                i > begin && same_time(t[i], t[i - 1]) ? depths[i - 1] : depth_at(t[i], k, v_k);
    });
}

bool depth_segments_in_chunks(const float* x, const float* t, size_t n, float v_zero, float k,
                              double* segments) {
    double v_k;
    if (n < 2) return true;
    if (!velocity_quotient(v_zero, k, &v_k)) return false;
    return in_chunks(n - 1, [&](size_t begin, size_t end) {
        double* out = segments + 4 * begin;
        double start = depth_at(t[begin], k, v_k);
        for (size_t i = begin + 1; i <= end; ++i, out += 4) {
            const double next = same_time(t[i], t[i - 1]) ? start : depth_at(t[i], k, v_k);
            out[0] = x[i - 1];
            out[1] = start;
            out[2] = x[i];
            out[3] = next;
            start = next;
        }
    });
}
