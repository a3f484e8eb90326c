#include "report/drawing/covered_strokes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/processors.h"
#include "report/paths/coverage.h"
#include "report/paths/coverage_chunks.h"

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
        const auto points_of = [&](size_t i, const auto& take) {
            std::vector<page_point> points;
            for_each_path(strokes[i], paths, m, points, take);
        };
        chunk_cells<decltype(points_of)> chunk(grid, points_of, width, width / 2);
        const size_t threads = usable_processors();
        for (size_t first = 0, last; first < strokes.size(); first = last) {
            last = chunk_end(strokes, paths, m, first, width);
            if (!chunk.work_out(first, last, 4 * threads, threads)) return;
            chunk.mark_in_order(grid, [&](size_t i) { left_out[i] = 1; });
        }
    } catch (const std::bad_alloc&) {
        return;  // all the strokes kept, then
    }
    size_t kept = 0;
    for (size_t i = 0; i < strokes.size(); ++i)
        if (!left_out[i]) strokes[kept++] = strokes[i];
    strokes.resize(kept);
}
