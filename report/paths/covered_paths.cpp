#include "report/paths/covered_paths.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/processors.h"
#include "report/paths/coverage.h"

namespace {

// The most vertices of a path that may be left out: long paths are rarely
// covered, and marking their ink costs more than it saves.
constexpr size_t short_path = 8;

// Paths whose cells are worked out at a time, at most; and the rows of cells
// their strokes may span, at most, which bounds the memory their runs take
// (a run a row, twice over) where the longest of the short paths are long:
// with paths alone bounded, 59 MB of runs at 2 000 000 points of -m
// (bench/report_memory.sh).
constexpr size_t chunk_paths = 1 << 15;
constexpr double chunk_rows = 1 << 18;

// A grid larger than this (cells, a bit each: 64 MiB) is not made.
constexpr double most_cells = 1 << 29;

// What a path's cells are, by its place in a chunk.
struct path_cells {
    uint32_t touched = 0, inside = 0, end = 0;  // where its runs begin and end in the runs
    bool looked_up = false;                     // its stroke all within the grid
    bool covered = false;                       // already by the paths of the chunks before
};

// A part of a chunk, worked out by one thread into runs of its own.
struct chunk_part {
    size_t first = 0, last = 0;  // places in the order
    std::vector<cell_run> runs;
};

struct chunk_work {
    chunk_work(const path_store& paths, const coverage_grid& grid, double inner, double radius)
        : paths(paths), grid(grid), inner(inner), radius(radius) {}
    const path_store& paths;
    const coverage_grid& grid;
    double inner, radius;
    std::vector<uint32_t> order;    // the short paths, in the order they are taken
    std::vector<path_cells> cells;  // by place in order, less the chunk's first
    size_t chunk_first = 0;
    std::vector<chunk_part> parts;
    std::atomic<size_t> next{0};
    std::atomic<bool> out_of_memory{false};  // a part could not get its runs
};

void work_out(chunk_work& w, chunk_part& part) {
    part.runs.clear();
    const vertex_list& v = w.paths.vertices();
    const std::vector<size_t>& starts = w.paths.starts();
    for (size_t q = part.first; q < part.last; ++q) {
        const size_t p = w.order[q];
        const size_t start = starts[p];
        const size_t end = p + 1 < starts.size() ? starts[p + 1] : v.size();
        path_cells& c = w.cells[q - w.chunk_first];
        c = {};
        page_point points[short_path];
        for (size_t i = start; i < end; ++i) points[i - start] = v[i];
        c.touched = static_cast<uint32_t>(part.runs.size());
        c.looked_up = w.grid.touched(points, end - start, 2 * w.inner, part.runs);
        if (!c.looked_up) part.runs.resize(c.touched);
        c.inside = static_cast<uint32_t>(part.runs.size());
        // Ink only grows: a path under the ink of the chunks before is under
        // it at its turn too, and that is found here, on the threads, where
        // nothing marks the grid meanwhile.
        if (c.looked_up && w.grid.all_set(part.runs.data() + c.touched, c.inside - c.touched)) {
            c.covered = true;
            c.end = c.inside;
            continue;
        }
        w.grid.inside(points, end - start, w.radius, part.runs);
        c.end = static_cast<uint32_t>(part.runs.size());
    }
}

// On a helper thread, where nothing may throw: memory a part could not get
// is said in out_of_memory, and the parts left are not taken.
void take_parts(chunk_work& w) {
    std::fenv_t saved;
    std::feholdexcept(&saved);
    try {
        for (size_t i; !w.out_of_memory && (i = w.next.fetch_add(1)) < w.parts.size();)
            work_out(w, w.parts[i]);
    } catch (const std::bad_alloc&) {
        w.out_of_memory = true;
    }
    std::fesetenv(&saved);
}

// The short paths, longest first, by classes of lengths 0.1 pt wide and in
// their order within a class, which keeps neighbours in the file near in
// the grid too.
std::vector<uint32_t> short_paths_longest_first(const path_store& paths, size_t from) {
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    constexpr int classes = 1024;
    std::vector<uint16_t> class_of(starts.size(), classes);
    std::vector<uint32_t> counts(classes + 1, 0);
    for (size_t p = from; p < starts.size(); ++p) {
        const size_t end = p + 1 < starts.size() ? starts[p + 1] : v.size();
        if (end - starts[p] > short_path) continue;
        double length = 0;
        for (size_t i = starts[p] + 1; i < end; ++i)
            length += std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y);
        // Longest first: the class of the longest is 0.
        class_of[p] =
            static_cast<uint16_t>(classes - 1 - std::min(classes - 1.0, std::floor(length / 0.1)));
        ++counts[class_of[p]];
    }
    uint32_t at = 0;
    for (int c = 0; c < classes; ++c) at += std::exchange(counts[c], at);
    std::vector<uint32_t> order(at);
    for (size_t p = from; p < starts.size(); ++p)
        if (class_of[p] < classes) order[counts[class_of[p]]++] = static_cast<uint32_t>(p);
    return order;
}

// In order: a path is looked up in the ink of those kept before it, and its
// own ink marked if it is kept.
void mark_in_order(const chunk_work& w, coverage_grid& grid, size_t first,
                   std::vector<char>& left_out) {
    for (const chunk_part& part : w.parts) {
        for (size_t q = part.first; q < part.last; ++q) {
            const path_cells& c = w.cells[q - first];
            const cell_run* runs = part.runs.data();
            if (c.covered ||
                (c.looked_up && grid.all_set(runs + c.touched, c.inside - c.touched))) {
                left_out[w.order[q]] = 1;
                continue;
            }
            grid.set(runs + c.inside, c.end - c.inside);
        }
    }
}

// Where the chunk that starts at first in order ends: after chunk_paths
// paths, or before the rows of cells their strokes (margin wider than the
// paths) may span pass chunk_rows, but after one path at least.
size_t chunk_end(const path_store& paths, const std::vector<uint32_t>& order, size_t first,
                 double margin, double cell) {
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    const size_t last = std::min(order.size(), first + chunk_paths);
    double rows = 0;
    for (size_t q = first; q < last; ++q) {
        const size_t p = order[q];
        const size_t end = p + 1 < starts.size() ? starts[p + 1] : v.size();
        double low = v[starts[p]].y, high = low;
        for (size_t i = starts[p] + 1; i < end; ++i) {
            low = std::min(low, v[i].y);
            high = std::max(high, v[i].y);
        }
        rows += (high - low + 2 * margin) / cell + 2;
        if (rows > chunk_rows && q > first) return q;
    }
    return last;
}

// Works out the cells of the chunk from first to last in order, on the
// processors there are.
void work_out_chunk(chunk_work& w, size_t first, size_t last, unsigned threads) {
    w.chunk_first = first;
    for (size_t i = 0; i < w.parts.size(); ++i) {
        w.parts[i].first = first + (last - first) * i / w.parts.size();
        w.parts[i].last = first + (last - first) * (i + 1) / w.parts.size();
    }
    w.next = 0;
    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(take_parts, std::ref(w));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    take_parts(w);  // the calling thread takes parts too, and all of them alone
    for (std::thread& t : helpers) t.join();
    if (w.out_of_memory) throw std::bad_alloc();
}

}  // namespace

void leave_out_covered(path_store& paths, const coverage_rule& rule) {
    coverage_passes passes(rule);
    passes.pass(paths);
}

coverage_passes::coverage_passes(const coverage_rule& rule) : rule(rule) {}

coverage_passes::~coverage_passes() = default;

void coverage_passes::pass(path_store& paths) {
    const size_t count = paths.starts().size();
    const size_t from = std::exchange(settled, count);
    if (from >= count || !(rule.width > 0) || !(rule.height > 0) || !(rule.cell > 0)) return;
    if (std::ceil(rule.width / rule.cell) * std::ceil(rule.height / rule.cell) > most_cells) return;
    try {
        if (!grid) {
            grid = std::make_unique<coverage_grid>(rule.left, rule.top, rule.width, rule.height,
                                                   rule.cell);
        }
        const double radius = rule.line_width / 2;
        // A thin line keeps half its width to be looked up.
        chunk_work w(paths, *grid, std::max(radius - rule.tolerance, radius / 2), radius);
        const unsigned threads = std::clamp(usable_processors(), 1u, 16u);
        w.parts.resize(4 * threads);
        w.order = short_paths_longest_first(paths, from);
        const size_t taken = w.order.size();
        w.cells.resize(std::min(taken, chunk_paths));
        std::vector<char> left_out(count, 0);
        for (size_t first = 0, last = 0; first < taken; first = last) {
            last = chunk_end(paths, w.order, first, rule.line_width + rule.cell, rule.cell);
            work_out_chunk(w, first, last, threads);
            mark_in_order(w, *grid, first, left_out);
        }
        paths.leave_out(left_out);
        settled = paths.starts().size();
    } catch (const std::bad_alloc&) {
        // Without the memory for the work, the paths of this pass are drawn;
        // the ink marked is theirs, all kept.
    }
}

void coverage_passes::settle(const path_store& paths) { settled = paths.starts().size(); }
