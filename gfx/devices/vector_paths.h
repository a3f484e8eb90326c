// Paths of the vector device in the making: polylines through pixel centres,
// cut to the vertices that change which pixels a one-unit stroke along them
// covers, and joined where they meet.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gfx {

struct point {
    int x, y;
    bool operator==(const point&) const = default;
};

// Whether a and b are neighbouring pixels, across an edge or a corner. The
// line between them lights just the two, so a path may bridge the gap.
inline bool next_to(point a, point b) {
    return a.x - b.x >= -1 && a.x - b.x <= 1 && a.y - b.y >= -1 && a.y - b.y <= 1;
}

// Whether b lies on the way from a to c, strictly between them.
inline bool on_the_way(point a, point b, point c) {
    const int64_t ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    return ux * vy == uy * vx && ux * vx + uy * vy > 0;
}

// Cuts each run of consecutive vertices on one pixel column (by_x) or row to
// its first, its two extremes along the run and its last, in their order:
// the strokes between the others lie on that column or row between the
// extremes, so they light nothing more.
class run_reducer {
   public:
    explicit run_reducer(bool by_x) : by_x(by_x) {}

    template <typename sink>
    void add(point p, sink&& emit) {
        if (count > 0 && key(p) == key(first)) {
            last = p;
            last_at = count++;
            if (along(p) < along(low)) low = p, low_at = last_at;
            if (along(p) > along(high)) high = p, high_at = last_at;
            return;
        }
        flush(emit);
        first = low = high = last = p;
        low_at = high_at = last_at = 0;
        count = 1;
    }

    template <typename sink>
    void flush(sink&& emit) {
        if (count == 0) return;
        struct kept {
            uint64_t at;
            point p;
        } order[4] = {{0, first}, {low_at, low}, {high_at, high}, {last_at, last}};
        std::sort(order, order + 4, [](const kept& a, const kept& b) { return a.at < b.at; });
        for (int i = 0; i < 4; ++i) {
            if (i == 0 || order[i].at != order[i - 1].at) emit(order[i].p);
        }
        count = 0;
    }

   private:
    int key(point p) const { return by_x ? p.x : p.y; }
    int along(point p) const { return by_x ? p.y : p.x; }

    bool by_x;
    point first{}, low{}, high{}, last{};
    uint64_t low_at = 0, high_at = 0, last_at = 0, count = 0;
};

// Replaces each stretch of steps between neighbouring pixels that lights
// exactly the pixels of the line between its ends (by the pixel rule of
// line()) with that line: the same pixels, with one stroke for the staircase.
void straighten(std::vector<point>& vertices);

// One path in the making: its vertices reduced by column, then by row, then
// by dropping those on the straight way between their neighbours, as they
// come.
class path_builder {
   public:
    void start(point p) {
        vertices.clear();
        open = true;
        last = p;
        feed(p);
    }

    void add(point p) {
        if (p == last) return;
        last = p;
        feed(p);
    }

    point end() const { return last; }

    // The path's vertices; the builder is closed.
    const std::vector<point>& finish() {
        columns.flush([this](point p) { rows.add(p, [this](point q) { append(q); }); });
        rows.flush([this](point q) { append(q); });
        straighten(vertices);
        open = false;
        return vertices;
    }

    bool open = false;
    uint64_t opened = 0;  // when it was started, to close paths in that order

   private:
    void feed(point p) {
        columns.add(p, [this](point q) { rows.add(q, [this](point r) { append(r); }); });
    }

    void append(point p) {
        const size_t n = vertices.size();
        if (n > 0 && vertices[n - 1] == p) return;
        if (n >= 2 && on_the_way(vertices[n - 2], vertices[n - 1], p)) {
            vertices[n - 1] = p;
            return;
        }
        vertices.push_back(p);
    }

    run_reducer columns{true};
    run_reducer rows{false};
    point last{};
    std::vector<point> vertices;
};

// A piece of a drawing: vertices [begin, end) of a list of points.
struct piece {
    size_t begin, end;
};

// Joins pieces of one colour (each of one or more vertices) end to end where
// an end of one meets an end of another or a pixel next to it, and cuts the
// joined paths as path_builder does; the order of the pieces is not kept.
// The joined paths go to joined and joined_points.
void join_pieces(const std::vector<point>& points, const std::vector<piece>& pieces,
                 std::vector<piece>& joined, std::vector<point>& joined_points);

}  // namespace gfx
