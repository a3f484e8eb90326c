#include "gfx/devices/vector_paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace gfx {
namespace {

// The ends of the pieces by pixel, to find a piece that goes on where a path
// stops: for each row of pixels, its ends sorted by column and, on one
// pixel, in the order of the pieces. Looking up a pixel and its neighbours
// searches three short rows that lie side by side in memory. On the dense
// plot of bench/vector.sh (96 000 pieces) joining takes 0.05 s, against
// 0.06 s with a hash table of the pixels, whose probes miss the cache, and
// 0.09 s with one binary search over all ends.
class end_index {
   public:
    end_index(const std::vector<point>& points, const std::vector<piece>& pieces)
        : used(pieces.size(), false) {
        auto end_at = [&](size_t end) {
            const piece& p = pieces[end / 2];
            return points[end % 2 == 0 ? p.begin : p.end - 1];
        };
        const size_t ends = 2 * pieces.size();
        if (ends == 0) return;
        top = bottom = end_at(0).y;
        for (size_t e = 1; e < ends; ++e) {
            top = std::min(top, end_at(e).y);
            bottom = std::max(bottom, end_at(e).y);
        }
        row_start.assign(static_cast<size_t>(int64_t{bottom} - top) + 2, 0);
        for (size_t e = 0; e < ends; ++e) ++row_start[static_cast<size_t>(end_at(e).y - top) + 1];
        for (size_t r = 1; r < row_start.size(); ++r) row_start[r] += row_start[r - 1];
        cells.resize(ends);
        std::vector<uint32_t> filled(row_start.begin(), row_start.end() - 1);
        for (size_t e = 0; e < ends; ++e) {
            const point p = end_at(e);
            cells[filled[static_cast<size_t>(p.y - top)]++] = {p.x, static_cast<uint32_t>(e)};
        }
        for (size_t r = 0; r + 1 < row_start.size(); ++r) {
            std::sort(cells.begin() + row_start[r], cells.begin() + row_start[r + 1]);
        }
    }

    // An unused piece with an end at p, or failing that at a pixel next to p,
    // marked used: 2 * index, plus 1 when it is its last vertex that meets.
    // -1 when there is none.
    int64_t take_next_to(point p) {
        if (const int64_t found = take_at(p); found >= 0) return found;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                if (const int64_t found = take_at({p.x + dx, p.y + dy}); found >= 0) return found;
            }
        }
        return -1;
    }

    std::vector<bool> used;  // by piece

   private:
    struct cell {
        int x;
        uint32_t end;  // 2 * piece + which end
        bool operator<(const cell& other) const {
            return x != other.x ? x < other.x : end < other.end;
        }
    };

    int64_t take_at(point p) {
        if (cells.empty() || p.y < top || p.y > bottom) return -1;
        const auto row = static_cast<size_t>(p.y - top);
        const auto row_end = cells.begin() + row_start[row + 1];
        auto at = std::lower_bound(cells.begin() + row_start[row], row_end, cell{p.x, 0});
        for (; at != row_end && at->x == p.x; ++at) {
            if (!used[at->end / 2]) {
                used[at->end / 2] = true;
                return at->end;
            }
        }
        return -1;
    }

    int top = 0, bottom = -1;         // the rows that have ends
    std::vector<uint32_t> row_start;  // where each row's cells begin, and one past the last
    std::vector<cell> cells;
};

// Whether vertices[first..last], each a step to a neighbouring pixel from
// the one before, are the pixels line() sets between the two ends, in order:
// one on every column (or row, for a steep line) between them, its other
// coordinate the line's rounded to the nearest, halves up.
bool on_one_line(const std::vector<point>& vertices, size_t first, size_t last) {
    const point p = vertices[first], q = vertices[last];
    const bool x_major = std::abs(q.x - p.x) >= std::abs(q.y - p.y);
    const int64_t major_p = x_major ? p.x : p.y, major_q = x_major ? q.x : q.y;
    const int64_t span = major_q > major_p ? major_q - major_p : major_p - major_q;
    if (span != static_cast<int64_t>(last - first)) return false;
    // Measured from the end with the smaller major coordinate.
    const point low = major_p < major_q ? p : q;
    const int64_t low_major = x_major ? low.x : low.y, low_minor = x_major ? low.y : low.x;
    const int64_t delta = (x_major ? (low == p ? q.y : p.y) : (low == p ? q.x : p.x)) - low_minor;
    const int64_t step = major_q > major_p ? 1 : -1;
    for (size_t k = first; k <= last; ++k) {
        const point v = vertices[k];
        const int64_t major = x_major ? v.x : v.y, minor = x_major ? v.y : v.x;
        if (major != major_p + step * static_cast<int64_t>(k - first)) return false;
        const int64_t t = major - low_major;
        const int64_t n = 2 * delta * t + span;  // the minor offset is floor(n / (2 span))
        const int64_t offset = n >= 0 ? n / (2 * span) : -((-n + 2 * span - 1) / (2 * span));
        if (minor != low_minor + offset) return false;
    }
    return true;
}

// Stretches longer than this are cut into several lines: the test of a
// stretch is as long as the stretch.
constexpr size_t longest_stretch = 48;

// The last vertex after first that the steps from first reach moving by
// exactly one pixel along one axis each time, always the same way (as the
// pixels of a line do along its major axis), at most longest_stretch on.
size_t end_of_run(const std::vector<point>& vertices, size_t first) {
    size_t longest = first + 1;
    for (const bool along_x : {true, false}) {
        const int direction = along_x ? vertices[first + 1].x - vertices[first].x
                                      : vertices[first + 1].y - vertices[first].y;
        if (direction != 1 && direction != -1) continue;
        size_t last = first;
        while (last + 1 < vertices.size() && last - first < longest_stretch) {
            const point a = vertices[last], b = vertices[last + 1];
            const int major = along_x ? b.x - a.x : b.y - a.y;
            const int minor = along_x ? b.y - a.y : b.x - a.x;
            if (major != direction || minor < -1 || minor > 1) break;
            ++last;
        }
        longest = std::max(longest, last);
    }
    return longest;
}

}  // namespace

void straighten(std::vector<point>& vertices) {
    if (vertices.size() < 3) return;
    size_t kept = 1;  // vertices[0, kept) are final
    for (size_t first = 0; first + 1 < vertices.size();) {
        // The farthest vertex that the line from first passes through all
        // the way; the next one where there is none.
        size_t last = end_of_run(vertices, first);
        while (last > first + 1 && !on_one_line(vertices, first, last)) --last;
        vertices[kept++] = vertices[last];
        first = last;
    }
    vertices.resize(kept);
}

void join_pieces(const std::vector<point>& points, const std::vector<piece>& pieces,
                 std::vector<piece>& joined, std::vector<point>& joined_points) {
    end_index index(points, pieces);
    // (piece, reversed) in the order the joined path runs through them
    std::vector<std::pair<uint32_t, bool>> before, after;
    path_builder path;
    for (uint32_t first = 0; first < pieces.size(); ++first) {
        if (index.used[first]) continue;
        index.used[first] = true;
        before.clear();
        after.clear();
        // Onward from the last vertex, then back from the first.
        point tail = points[pieces[first].end - 1];
        for (int64_t next; (next = index.take_next_to(tail)) >= 0;) {
            const piece& p = pieces[static_cast<size_t>(next / 2)];
            const bool reversed = next % 2 == 1;
            after.push_back({static_cast<uint32_t>(next / 2), reversed});
            tail = reversed ? points[p.begin] : points[p.end - 1];
        }
        point head = points[pieces[first].begin];
        for (int64_t next; (next = index.take_next_to(head)) >= 0;) {
            const piece& p = pieces[static_cast<size_t>(next / 2)];
            // Walked backward: a piece met at its last vertex runs forward.
            const bool reversed = next % 2 == 0;
            before.push_back({static_cast<uint32_t>(next / 2), reversed});
            head = reversed ? points[p.end - 1] : points[p.begin];
        }
        bool started = false;
        auto add_piece = [&](uint32_t i, bool reversed) {
            const piece& p = pieces[i];
            for (size_t k = 0; k < p.end - p.begin; ++k) {
                const point v = points[reversed ? p.end - 1 - k : p.begin + k];
                if (started) {
                    path.add(v);
                } else {
                    path.start(v);
                    started = true;
                }
            }
        };
        for (size_t k = before.size(); k-- > 0;) add_piece(before[k].first, before[k].second);
        add_piece(first, false);
        for (const auto& [i, reversed] : after) add_piece(i, reversed);
        const std::vector<point>& done = path.finish();
        joined.push_back({joined_points.size(), joined_points.size() + done.size()});
        joined_points.insert(joined_points.end(), done.begin(), done.end());
    }
}

}  // namespace gfx
