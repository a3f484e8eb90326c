#include "report/drawing/covered_strokes.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <thread>

#include "core/processors.h"
#include "report/paths/coverage.h"

namespace {

// Strokes whose cells are worked out at a time, at most, and the runs of
// cells they may make, at most (two a row of cells a segment spans), which
// bounds the memory of a chunk's runs to some 30 MB.
constexpr size_t chunk_strokes = 1024;
constexpr double chunk_runs = 1 << 20;

// The side of a cell of the grid, in pt. Marking the ink takes time that
// grows with the rows of cells a segment spans: on bench/report_ratios.sh's
// files pinned to two cores, cells of 0.1 pt had the PDF runs take 0.36 to
// 0.58 of matplotlib's time (mixed -t 0.85 s), cells of 0.2 pt 0.34 to 0.49
// (mixed -t 0.74 s), their pages rendering in 0.54 to 0.71 and 0.58 to 0.72
// of its time; the mixed -t -u PDF is 3.0 MB against 2.7 MB (6.5 MB with
// nothing left out). Cells of 0.05 pt took 0.25 s more on eight threads for
// little more left out.
constexpr double cell = 0.2;

// A grid larger than this (cells, a bit each: 64 MiB) is not made.
constexpr double most_cells = 1 << 29;

// What a stroke's cells are, by its place in a chunk.
struct stroke_cells {
    size_t touched = 0, inside = 0, end = 0;  // where its runs begin and end in its part's
    bool looked_up = false;                   // its ink all within the grid
    bool covered = false;                     // already by the strokes of the chunks before
};

struct chunk_part {
    size_t first = 0, last = 0;  // strokes
    std::vector<cell_run> runs;
};

struct chunk_work {
    chunk_work(const std::vector<stroke>& strokes, const path_store& paths, const panel_map& m,
               const coverage_grid& grid, double width)
        : strokes(strokes), paths(paths), m(m), grid(grid), width(width) {}
    const std::vector<stroke>& strokes;
    const path_store& paths;
    const panel_map& m;
    const coverage_grid& grid;
    double width;
    size_t first = 0;  // the chunk's first stroke
    std::vector<stroke_cells> cells;
    std::vector<chunk_part> parts;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
};

// Calls each(points, count) for each path of the stroke, apart.
template <typename each>
void for_each_path(const stroke& s, const path_store& paths, const panel_map& m,
                   std::vector<page_point>& points, each&& take) {
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    auto next_start = std::upper_bound(starts.begin(), starts.end(), s.first);
    points.clear();
    for (size_t k = s.first; k <= s.last; ++k) {
        if (next_start != starts.end() && k == *next_start) {
            take(points.data(), points.size());
            points.clear();
            ++next_start;
        }
        points.push_back(m(v[k]));
    }
    take(points.data(), points.size());
}

void work_out(chunk_work& w, chunk_part& part) {
    part.runs.clear();
    std::vector<page_point> points;
    for (size_t i = part.first; i < part.last; ++i) {
        stroke_cells& c = w.cells[i - w.first];
        c = {};
        c.touched = part.runs.size();
        c.looked_up = true;
        for_each_path(w.strokes[i], w.paths, w.m, points, [&](const page_point* p, size_t n) {
            if (c.looked_up && !w.grid.touched(p, n, w.width, part.runs)) c.looked_up = false;
        });
        if (!c.looked_up) part.runs.resize(c.touched);
        c.inside = part.runs.size();
        // Ink only grows: a stroke under the ink of the chunks before is
        // under it at its turn too.
        if (c.looked_up && w.grid.all_set(part.runs.data() + c.touched, c.inside - c.touched)) {
            c.covered = true;
            c.end = c.inside;
            continue;
        }
        for_each_path(w.strokes[i], w.paths, w.m, points, [&](const page_point* p, size_t n) {
            w.grid.inside(p, n, w.width / 2, part.runs);
        });
        c.end = part.runs.size();
    }
}

// On each thread, where nothing may throw: a failure is said in failed.
void take_parts(chunk_work& w) {
    std::fenv_t saved;
    std::feholdexcept(&saved);
    try {
        for (size_t i; !w.failed && (i = w.next.fetch_add(1)) < w.parts.size();)
            work_out(w, w.parts[i]);
    } catch (...) {
        w.failed = true;
    }
    std::fesetenv(&saved);
}

bool work_out_chunk(chunk_work& w, size_t last, size_t threads_wanted) {
    const size_t count = last - w.first;
    const size_t part_strokes =
        std::max<size_t>(1, (count + 4 * threads_wanted - 1) / (4 * threads_wanted));
    w.cells.assign(count, {});
    w.parts.resize((count + part_strokes - 1) / part_strokes);
    for (size_t p = 0; p < w.parts.size(); ++p) {
        w.parts[p].first = w.first + p * part_strokes;
        w.parts[p].last = std::min(last, w.parts[p].first + part_strokes);
    }
    w.next = 0;
    std::vector<std::thread> threads;
    try {
        while (threads.size() + 1 < std::min(threads_wanted, w.parts.size()))
            threads.emplace_back(take_parts, std::ref(w));
    } catch (...) {
        // Fewer threads, then.
    }
    take_parts(w);
    for (std::thread& t : threads) t.join();
    return !w.failed;
}

// Where the chunk that starts at first ends: after chunk_strokes, or
// before the stroke that would take its runs beyond chunk_runs.
size_t chunk_end(const std::vector<stroke>& strokes, const path_store& paths, const panel_map& m,
                 size_t first, double width) {
    const vertex_list& v = paths.vertices();
    const double rows_a_segment = width / cell + 3;
    double runs = 0;
    size_t last = first;
    for (; last < strokes.size() && last - first < chunk_strokes; ++last) {
        const stroke& s = strokes[last];
        double rows = rows_a_segment;
        for (size_t k = s.first + 1; k <= s.last; ++k)
            rows += std::fabs(m.sy * (v[k].y - v[k - 1].y)) / cell + rows_a_segment;
        runs += 2 * rows;
        if (runs > chunk_runs && last > first) break;
    }
    return last;
}

}  // namespace

void leave_out_covered_strokes(std::vector<stroke>& strokes, const path_store& paths,
                               const panel_map& m, const panel& clip, double width) {
    if (strokes.size() < 2 || !(width > 0) ||
        (clip.width / cell) * (clip.height / cell) > most_cells)
        return;
    std::vector<char> left_out(strokes.size(), 0);
    try {
        coverage_grid grid(clip.x, clip.y, clip.width, clip.height, cell);
        chunk_work w(strokes, paths, m, grid, width);
        const size_t threads_wanted = usable_processors();
        for (size_t last; w.first < strokes.size(); w.first = last) {
            last = chunk_end(strokes, paths, m, w.first, width);
            if (!work_out_chunk(w, last, threads_wanted)) return;
            // In order: a stroke is looked up in the ink of those kept before
            // it, and its own ink marked if it is kept.
            for (const chunk_part& part : w.parts) {
                for (size_t i = part.first; i < part.last; ++i) {
                    const stroke_cells& c = w.cells[i - w.first];
                    const cell_run* runs = part.runs.data();
                    if (c.covered ||
                        (c.looked_up && grid.all_set(runs + c.touched, c.inside - c.touched))) {
                        left_out[i] = 1;
                        continue;
                    }
                    grid.set(runs + c.inside, c.end - c.inside);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return;  // all the strokes kept, then
    }
    size_t kept = 0;
    for (size_t i = 0; i < strokes.size(); ++i)
        if (!left_out[i]) strokes[kept++] = strokes[i];
    strokes.resize(kept);
}
