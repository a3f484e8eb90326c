/*
 * Cuts paths into dashes by walking their segments with one running phase, after summing their
 * lengths to refuse those too dense. The refusal comes before anything is written to the output
 * store. The dash and gap lengths are used as given, so a caller scales them by line width
 * beforehand.
 */
#include "report/drawing/dashes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double dense_lines = 100;

}  // namespace

double paths_length(const path_store& paths, size_t from) {
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    if (from >= starts.size()) return 0;
    double length = 0;
    size_t next = from + 1;  // the path after the one that holds vertex i
    for (size_t i = starts[from]; i + 1 < v.size(); ++i) {
        while (next < starts.size() && starts[next] <= i) ++next;
        // The jump from one path's last vertex to the next path's first is not drawn, so it adds
        // no length.
        if (next < starts.size() && starts[next] == i + 1) continue;
        length += std::hypot(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y);
    }
    return length;
}

bool too_dense_for_dashes(double length, double around) { return length > dense_lines * around; }

// Widths up to 0.75 pt keep a scale of 1; 1.5 pt gives 2.
double dash_scale(double line_width) { return std::fmax(line_width / 0.75, 1); }

bool make_dashes(const path_store& paths, double on, double off, double around, path_store& into) {
    if (too_dense_for_dashes(paths_length(paths, 0), around)) return false;
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    double phase = 0;  // along the pattern's period
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : v.size();
        bool down = phase < on;
        if (down) into.start(v[starts[i]]);
        // A path of one vertex has no segment to walk, so it becomes a dot if the phase lies in a
        // dash.
        if (down && end - starts[i] == 1) into.add(v[starts[i]]);
        for (size_t k = starts[i] + 1; k < end; ++k) {
            const page_point from = v[k - 1];
            const double dx = v[k].x - from.x, dy = v[k].y - from.y;
            const double length = std::hypot(dx, dy);
            // A segment of no length skips this loop, which keeps done / length from dividing by
            // zero.
            for (double done = 0; done < length;) {
                // With on 4, off 2 and phase 0, a segment of 5 takes steps of 4 and 1, leaving
                // phase 5.
                const double step =
                    std::fmin(phase < on ? on - phase : on + off - phase, length - done);
                done += step;
                phase += step;
                const page_point q = {from.x + dx * (done / length), from.y + dy * (done / length)};
                if (down) into.add(q);
                if (phase >= on + off) phase = 0;
                const bool dash = phase < on;
                if (dash && !down) into.start(q);
                if (!dash && down) into.end();
                down = dash;
            }
        }
        into.end();
    }
    return true;
}
