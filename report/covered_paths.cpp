#include "report/covered_paths.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "report/coverage.h"

namespace {

// The most vertices of a path that may be left out: long paths are rarely
// covered, and marking their ink costs more than it saves.
constexpr size_t short_path = 8;

// Paths whose cells are worked out at a time: their runs take some tens of
// megabytes.
constexpr size_t chunk_paths = 1 << 15;

// A grid larger than this (cells, a bit each: 64 MiB) is not made.
constexpr double most_cells = 1 << 29;

// What a path's cells are, by its place in a chunk.
struct path_cells {
    uint32_t touched = 0, inside = 0, end = 0;  // where its runs begin and end in the runs
    bool looked_up = false;                     // short, and its stroke all within the grid
    bool marked = false;                        // short
};

// A part of a chunk, worked out by one thread into runs of its own.
struct chunk_part {
    size_t first = 0, last = 0;  // paths
    std::vector<cell_run> runs;
};

struct chunk_work {
    chunk_work(const path_store& paths, const coverage_grid& grid, double inner, double radius)
        : paths(paths), grid(grid), inner(inner), radius(radius) {}
    const path_store& paths;
    const coverage_grid& grid;
    double inner, radius;
    std::vector<path_cells> cells;  // by path, less the chunk's first
    size_t chunk_first = 0;
    std::vector<chunk_part> parts;
    std::atomic<size_t> next{0};
};

void work_out(chunk_work& w, chunk_part& part) {
    part.runs.clear();
    const std::vector<page_point>& v = w.paths.vertices();
    const std::vector<size_t>& starts = w.paths.starts();
    for (size_t p = part.first; p < part.last; ++p) {
        const size_t start = starts[p];
        const size_t end = p + 1 < starts.size() ? starts[p + 1] : v.size();
        path_cells& c = w.cells[p - w.chunk_first];
        c = {};
        if (end - start > short_path) continue;
        const page_point* points = v.data() + start;
        c.marked = true;
        c.touched = static_cast<uint32_t>(part.runs.size());
        c.looked_up = w.grid.touched(points, end - start, 2 * w.inner, part.runs);
        if (!c.looked_up) part.runs.resize(c.touched);
        c.inside = static_cast<uint32_t>(part.runs.size());
        w.grid.inside(points, end - start, w.radius, part.runs);
        c.end = static_cast<uint32_t>(part.runs.size());
    }
}

void take_parts(chunk_work& w) {
    std::fenv_t saved;
    std::feholdexcept(&saved);
    for (size_t i; (i = w.next.fetch_add(1)) < w.parts.size();) work_out(w, w.parts[i]);
    std::fesetenv(&saved);
}

}  // namespace

void leave_out_covered(path_store& paths, const coverage_rule& rule) {
    const size_t count = paths.starts().size();
    if (count == 0 || !(rule.width > 0) || !(rule.height > 0) || !(rule.cell > 0)) return;
    if (std::ceil(rule.width / rule.cell) * std::ceil(rule.height / rule.cell) > most_cells) return;
    try {
        coverage_grid grid(rule.left, rule.top, rule.width, rule.height, rule.cell);
        const double radius = rule.line_width / 2;
        // A thin line keeps half its width to be looked up.
        chunk_work w(paths, grid, std::max(radius - rule.tolerance, radius / 2), radius);
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
        w.parts.resize(4 * threads);
        w.cells.resize(std::min(count, chunk_paths));
        std::vector<char> left_out(count, 0);
        for (size_t first = 0; first < count; first += chunk_paths) {
            const size_t last = std::min(count, first + chunk_paths);
            w.chunk_first = first;
            for (size_t i = 0; i < w.parts.size(); ++i) {
                w.parts[i].first = first + (last - first) * i / w.parts.size();
                w.parts[i].last = first + (last - first) * (i + 1) / w.parts.size();
            }
            w.next = 0;
            std::vector<std::thread> helpers;
            try {
                for (unsigned i = 1; i < threads; ++i)
                    helpers.emplace_back(take_parts, std::ref(w));
            } catch (const std::system_error&) {
            }
            take_parts(w);  // the calling thread takes parts too, and all of them alone
            for (std::thread& t : helpers) t.join();
            // In the paths' order: a path is looked up in the ink of those
            // kept before it, and its own ink marked if it is kept.
            for (const chunk_part& part : w.parts) {
                for (size_t p = part.first; p < part.last; ++p) {
                    const path_cells& c = w.cells[p - first];
                    if (!c.marked) continue;
                    const cell_run* runs = part.runs.data();
                    if (c.looked_up && grid.all_set(runs + c.touched, c.inside - c.touched)) {
                        left_out[p] = 1;
                        continue;
                    }
                    grid.set(runs + c.inside, c.end - c.inside);
                }
            }
        }
        paths.leave_out(left_out);
    } catch (const std::bad_alloc&) {
        // Without the memory for the grid, every path is drawn.
    }
}
