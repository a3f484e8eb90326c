/*
 * Keeps one bit per square cell for ink already laid down and tells whether a new stroke would
 * fall wholly on it. A polyline is taken segment by segment as capsules, each cut into one span
 * per row of cells, and the spans become runs of cells. touched rounds outward and inside rounds
 * inward, so an error of the grid leaves a covered stroke in rather than dropping a visible one.
 * Both only read the grid's geometry and append to the caller's runs; set alone changes bits after
 * construction, so it must not run while another thread is in all_set.
 */
#include "report/paths/coverage.h"

#include <algorithm>
#include <cmath>

namespace {

struct span {
    double lo, hi;  // empty when lo > hi
};

// The points within radius of the segment from a to b.
struct capsule {
    capsule(page_point a, page_point b, double radius) : a(a), b(b), radius(radius) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        length = std::sqrt(dx * dx + dy * dy);
        // A single point keeps a zero direction, and row then uses its circle alone.
        if (length > 0) ux = dx / length, uy = dy / length;
    }

    // Where the line at height y runs through it: one span, as it is convex.
    span row(double y) const {
        // The empty span is inverted infinities, so the first min and max replace it, and joining
        // it to another span changes nothing.
        span s{INFINITY, -INFINITY};
        for (const page_point& e : {a, b}) {
            const double d = y - e.y, h2 = radius * radius - d * d;
            if (h2 < 0) continue;
            const double h = std::sqrt(h2);
            s.lo = std::min(s.lo, e.x - h), s.hi = std::max(s.hi, e.x + h);
        }
        // With a zero direction the limits below would exclude nothing and the span would come out
        // infinite.
        if (length == 0) return s;
        // Between the ends: 0 <= (x - a.x) ux + d uy <= length, and within
        // radius of the line: -radius <= (x - a.x) uy - d ux <= radius.
        const double d = y - a.y;
        double lo = -INFINITY, hi = INFINITY;
        // Narrows lo to hi to the x offsets where from <= coefficient * x + offset <= to.
        const auto within = [&](double coefficient, double offset, double from, double to) {
            // Without a coefficient the condition does not depend on x: it holds along the whole
            // line or nowhere, and the inverted infinities survive any later narrowing.
            if (coefficient == 0) {
                if (offset < from || offset > to) lo = INFINITY, hi = -INFINITY;
                return;
            }
            double p = (from - offset) / coefficient, q = (to - offset) / coefficient;
            // A negative coefficient turns the limits round.
            if (p > q) std::swap(p, q);
            lo = std::max(lo, p), hi = std::min(hi, q);
        };
        within(ux, d * uy, 0, length);
        within(uy, -d * ux, -radius, radius);
        if (lo <= hi) s.lo = std::min(s.lo, a.x + lo), s.hi = std::max(s.hi, a.x + hi);
        return s;
    }

    page_point a, b;
    double radius, length, ux = 0, uy = 0;
};

}  // namespace

coverage_grid::coverage_grid(double left, double top, double width, double height, double cell)
    : left(left), top(top), cell(cell) {
    // Rounded up, so that the cells reach over the whole rectangle. Bits run row after row with no
    // padding: 10 by 7 cells are 70 bits in two words, and a word may hold the end of one row and
    // the start of the next.
    columns = std::max(1L, static_cast<long>(std::ceil(width / cell)));
    rows = std::max(1L, static_cast<long>(std::ceil(height / cell)));
    bits.assign((static_cast<size_t>(columns) * static_cast<size_t>(rows) + 63) / 64, 0);
}

namespace {

// The bits from first to last of one word.
uint64_t bits_between(size_t first, size_t last) {
    // Shifting a 64-bit value by 64 is undefined, so the top bit has its own case. First 2 and
    // last 4 give 11111 less 00011, that is 11100 in binary.
    const uint64_t upto = last == 63 ? ~uint64_t{0} : (uint64_t{1} << (last + 1)) - 1;
    return upto & ~((uint64_t{1} << first) - 1);
}

}  // namespace

// Runs must lie within the grid, as nothing here checks them. No runs at all count as set.
bool coverage_grid::all_set(const cell_run* runs, size_t count) const {
    for (const cell_run* r = runs; r < runs + count; ++r) {
        const size_t base = static_cast<size_t>(r->row) * static_cast<size_t>(columns);
        const size_t from = base + static_cast<size_t>(r->first);
        const size_t to = base + static_cast<size_t>(r->last);
        // Goes a word at a time, with partial masks only at the ends: bits 60 to 130 are the last
        // 4 of word 0, all of word 1 and the first 3 of word 2.
        for (size_t w = from >> 6; w <= to >> 6; ++w) {
            const uint64_t mask =
                bits_between(w == from >> 6 ? from & 63 : 0, w == to >> 6 ? to & 63 : 63);
            if ((bits[w] & mask) != mask) return false;
        }
    }
    return true;
}

void coverage_grid::set(const cell_run* runs, size_t count) {
    for (const cell_run* r = runs; r < runs + count; ++r) {
        const size_t base = static_cast<size_t>(r->row) * static_cast<size_t>(columns);
        const size_t from = base + static_cast<size_t>(r->first);
        const size_t to = base + static_cast<size_t>(r->last);
        for (size_t w = from >> 6; w <= to >> 6; ++w)
            bits[w] |= bits_between(w == from >> 6 ? from & 63 : 0, w == to >> 6 ? to & 63 : 63);
    }
}

bool coverage_grid::touched(const page_point* points, size_t count, double width,
                            std::vector<cell_run>& runs) const {
    // A path without points is reported as not coverable rather than as covered by default.
    if (count == 0) return false;
    const double radius = width / 2;
    const size_t segments = count == 1 ? 1 : count - 1;
    for (size_t k = 0; k < segments; ++k) {
        const page_point a = points[k], b = points[count == 1 ? k : k + 1];
        const capsule stroke(a, b, radius);
        const long r0 = static_cast<long>(std::floor((std::min(a.y, b.y) - radius - top) / cell));
        const long r1 = static_cast<long>(std::floor((std::max(a.y, b.y) + radius - top) / cell));
        // Each row's lower edge is the next row's upper one, so it is cut only once.
        span upper = stroke.row(top + static_cast<double>(r0) * cell);
        for (long r = r0; r <= r1; ++r) {
            // Where the stroke crosses the row of cells: it is convex, so its
            // widest reach there is along the row's edges or at an end's
            // farthest point left or right.
            const double y0 = top + static_cast<double>(r) * cell, y1 = y0 + cell;
            const span lower = stroke.row(y1);
            span s = upper;
            upper = lower;
            s.lo = std::min(s.lo, lower.lo), s.hi = std::max(s.hi, lower.hi);
            for (const page_point& e : {a, b}) {
                if (e.y >= y0 && e.y <= y1)
                    s.lo = std::min(s.lo, e.x - radius), s.hi = std::max(s.hi, e.x + radius);
            }
            // Comes before the check of the row, so that a row the stroke does not reach cannot
            // fail the path for lying beyond the grid.
            if (s.lo > s.hi) continue;
            // On false the runs added so far stay in the vector; the caller has to drop them.
            if (r < 0 || r >= rows) return false;
            const long c0 = static_cast<long>(std::floor((s.lo - left) / cell));
            // A span ending exactly on a border does not touch the cell after it: with left 0 and
            // cell 1, an end at 3 gives column 2 and an end at 3.2 gives column 3.
            const long c1 = static_cast<long>(std::ceil((s.hi - left) / cell)) - 1;
            if (c0 > c1) continue;
            if (c0 < 0 || c1 >= columns) return false;
            runs.push_back(
                {static_cast<int32_t>(r), static_cast<int32_t>(c0), static_cast<int32_t>(c1)});
        }
    }
    return true;
}

void coverage_grid::inside(const page_point* points, size_t count, double radius,
                           std::vector<cell_run>& runs) const {
    if (count == 0 || radius <= 0) return;
    const size_t segments = count == 1 ? 1 : count - 1;
    for (size_t k = 0; k < segments; ++k) {
        const page_point a = points[k], b = points[count == 1 ? k : k + 1];
        const capsule within(a, b, radius);
        // Clipped to the grid, where touched would give up: ink beyond the edge is merely not
        // recorded.
        const long r0 =
            std::max(0L, static_cast<long>(std::floor((std::min(a.y, b.y) - radius - top) / cell)));
        const long r1 = std::min(
            rows - 1, static_cast<long>(std::floor((std::max(a.y, b.y) + radius - top) / cell)));
        span upper = within.row(top + static_cast<double>(r0) * cell);
        for (long r = r0; r <= r1; ++r) {
            // A cell lies wholly inside, as the capsule is convex, when its
            // top and bottom edges do.
            const span lower = within.row(top + static_cast<double>(r + 1) * cell);
            span s = upper;
            upper = lower;
            // The overlap of the two edges, where touched takes their union; an edge that misses
            // the capsule leaves it empty.
            s.lo = std::max(s.lo, lower.lo), s.hi = std::min(s.hi, lower.hi);
            if (s.lo > s.hi) continue;
            // Only whole cells count: with left 0 and cell 1, a span from 1.3 to 4.8 gives columns
            // 2 to 3. Each segment is judged alone, so a cell that two segments fill only between
            // them stays unmarked.
            const long c0 = std::max(0L, static_cast<long>(std::ceil((s.lo - left) / cell)));
            const long c1 =
                std::min(columns - 1, static_cast<long>(std::floor((s.hi - left) / cell)) - 1);
            if (c0 <= c1)
                runs.push_back(
                    {static_cast<int32_t>(r), static_cast<int32_t>(c0), static_cast<int32_t>(c1)});
        }
    }
}

bool coverage_grid::covers(const page_point* points, size_t count, double width) const {
    std::vector<cell_run> runs;
    // all_set is reached only when touched succeeds, so it never sees the partial runs of a stroke
    // that leaves the grid.
    return touched(points, count, width, runs) && all_set(runs.data(), runs.size());
}

void coverage_grid::mark(const page_point* points, size_t count, double radius) {
    std::vector<cell_run> runs;
    // inside clips its runs to the grid, which set relies on; runs of neighbouring segments may
    // overlap, as setting a bit twice does no harm.
    inside(points, count, radius, runs);
    set(runs.data(), runs.size());
}
