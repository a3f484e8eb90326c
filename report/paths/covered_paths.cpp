#include "report/paths/covered_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "core/processors.h"
#include "report/paths/coverage.h"
#include "report/paths/coverage_chunks.h"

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
        const double inner = std::max(radius - rule.tolerance, radius / 2);
        const unsigned threads = std::clamp(usable_processors(), 1u, 16u);
        const std::vector<uint32_t> order = short_paths_longest_first(paths, from);
        const vertex_list& v = paths.vertices();
        const std::vector<size_t>& starts = paths.starts();
        const auto points_of = [&](size_t q, const auto& take) {
            const size_t p = order[q];
            const size_t start = starts[p];
            const size_t end = p + 1 < starts.size() ? starts[p + 1] : v.size();
            page_point points[short_path];
            for (size_t i = start; i < end; ++i) points[i - start] = v[i];
            take(points, end - start);
        };
        chunk_cells<decltype(points_of)> chunk(*grid, points_of, 2 * inner, radius);
        std::vector<char> left_out(count, 0);
        for (size_t first = 0, last = 0; first < order.size(); first = last) {
            last = chunk_end(paths, order, first, rule.line_width + rule.cell, rule.cell);
            if (!chunk.work_out(first, last, 4 * threads, threads)) throw std::bad_alloc();
            chunk.mark_in_order(*grid, [&](size_t q) { left_out[order[q]] = 1; });
        }
        paths.leave_out(left_out);
        settled = paths.starts().size();
    } catch (const std::bad_alloc&) {
        // Without the memory for the work, the paths of this pass are drawn;
        // the ink marked is theirs, all kept.
    }
}

void coverage_passes::settle(const path_store& paths) { settled = paths.starts().size(); }
