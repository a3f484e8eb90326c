#include "gfx/vector_paths.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace gfx {
namespace {

uint64_t key_of(point p) {
    return uint64_t{static_cast<uint32_t>(p.y)} << 32 | static_cast<uint32_t>(p.x);
}

// The ends of the pieces, sorted by pixel, to find a piece that goes on
// where a path stops.
class end_index {
   public:
    end_index(const std::vector<point>& points, const std::vector<piece>& pieces)
        : used(pieces.size(), false) {
        ends.reserve(2 * pieces.size());
        for (uint32_t i = 0; i < pieces.size(); ++i) {
            ends.push_back({key_of(points[pieces[i].begin]), 2 * i});
            ends.push_back({key_of(points[pieces[i].end - 1]), 2 * i + 1});
        }
        std::sort(ends.begin(), ends.end());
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
    int64_t take_at(point p) {
        const uint64_t key = key_of(p);
        auto at = std::lower_bound(ends.begin(), ends.end(), std::pair<uint64_t, uint32_t>{key, 0});
        for (; at != ends.end() && at->first == key; ++at) {
            if (!used[at->second / 2]) {
                used[at->second / 2] = true;
                return at->second;
            }
        }
        return -1;
    }

    std::vector<std::pair<uint64_t, uint32_t>> ends;  // (pixel, 2 * piece + which end)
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
