#include "report/paths/simplify.h"

#include <algorithm>
#include <cmath>

namespace {

// A line back and forth within this of one line, on either side, lies within
// the tolerance of its farthest point and its last: both paths run along the
// band over the same stretch of it, so no point of one lies farther from
// the other than the band is wide (and 10% to spare for the reach of the
// farthest point, which need not be the farthest along the line).
constexpr double band_part = 0.45;

// Whether the directions admit the one to (dx, dy).
template <typename cone>
bool admits(const cone& c, double dx, double dy) {
    return !c.bounded || (c.rx * dy - c.ry * dx >= 0 && dx * c.ly - dy * c.lx >= 0);
}

}  // namespace

void path_store::start(page_point p) {
    end();
    p = on_vertex_grid(p);
    path_starts.push_back(points.size());
    points.push_back(p);
    anchor = p;
    open = true;
    has_candidate = false;
    within = band = {};
    band_empty = turned = false;
    reach = 0;
}

void path_store::end() {
    if (!open) return;
    if (has_candidate) keep_candidate();
    open = has_candidate = false;
}

void path_store::take_paths_of(path_store& other) {
    end();
    other.end();
    for (const size_t start : other.path_starts) path_starts.push_back(points.size() + start);
    for (size_t i = 0; i < other.points.size(); ++i) points.push_back(other.points[i]);
    other.points.clear();
    other.path_starts.clear();
}

void path_store::leave_out(const std::vector<char>& left_out) {
    if (open) return;
    size_t kept_points = 0, kept_paths = 0;
    for (size_t p = 0; p < path_starts.size(); ++p) {
        const size_t start = path_starts[p];
        const size_t end = p + 1 < path_starts.size() ? path_starts[p + 1] : points.size();
        if (p < left_out.size() && left_out[p]) continue;
        path_starts[kept_paths++] = kept_points;
        for (size_t i = start; i < end; ++i) points.copy(i, kept_points++);
    }
    path_starts.resize(kept_paths);
    // The paths kept may be a small part of those there were.
    if (path_starts.capacity() > 2 * kept_paths) path_starts.shrink_to_fit();
    points.resize(kept_points);
}

namespace {

// Narrows the directions to those passing within tolerance of the point at
// 1 / inverse in the direction (ux, uy) from the anchor (inverse 0: at the
// anchor); false when none is left, and c is then unchanged. Not exact, to
// those within atan(tolerance / d) of the point's direction for asin, fewer
// and a square root spared.
template <typename cone>
[[gnu::always_inline]] inline bool narrow(cone& c, double ux, double uy, double inverse,
                                          double tolerance, bool exact = true) {
    const double s = tolerance * inverse;
    if (s >= 1 || inverse == 0) return true;  // any line from the anchor passes near it
    // The directions within asin(tolerance / d) of the point's (the arc's
    // ends need not be of length 1).
    const double k = exact ? std::sqrt(1 - s * s) : 1;
    const double prx = ux * k + uy * s, pry = uy * k - ux * s;  // turned clockwise
    const double plx = ux * k - uy * s, ply = uy * k + ux * s;  // turned counterclockwise
    if (!c.bounded) {
        c = {true, prx, pry, plx, ply};
        return true;
    }
    // Two arcs of less than half a turn meet in the arc from the later start
    // to the earlier end, if the start of one lies in the other.
    const auto in = [](double ax, double ay, double bx, double by, double x, double y) {
        return ax * y - ay * x >= 0 && x * by - y * bx >= 0;
    };
    cone n = c;
    if (in(c.rx, c.ry, c.lx, c.ly, prx, pry)) {
        n.rx = prx, n.ry = pry;
    } else if (!in(prx, pry, plx, ply, c.rx, c.ry)) {
        return false;
    }
    if (in(c.rx, c.ry, c.lx, c.ly, plx, ply)) {
        n.lx = plx, n.ly = ply;
    } else if (!in(prx, pry, plx, ply, c.lx, c.ly)) {
        return false;
    }
    if (n.rx * n.ly - n.ry * n.lx < 0) return false;
    c = n;
    return true;
}

}  // namespace

void path_store::keep_candidate() {
    if (turned && !far_is_candidate) points.push_back(far);
    points.push_back(candidate);
    anchor = candidate;
}

void path_store::add(page_point p) {
    p = on_vertex_grid(p);
    if (!has_candidate) {
        candidate = p;
        has_candidate = true;
        return;
    }
    const double cx = candidate.x - anchor.x, cy = candidate.y - anchor.y;
    const double px = p.x - anchor.x, py = p.y - anchor.y;
    const double band_width = band_part * tolerance;
    const double c_reach = std::sqrt(cx * cx + cy * cy);
    const double c_inverse = c_reach > 0 ? 1 / c_reach : 0;
    const double ux = cx * c_inverse, uy = cy * c_inverse;
    if (!turned) {
        // p may end the line from the anchor if the line passes near the
        // candidate and every point before it, and reaches as far as they do.
        const double new_reach = std::fmax(reach, c_reach);
        cone w = within;
        if (narrow(w, ux, uy, c_inverse, tolerance) && admits(w, px, py) &&
            px * px + py * py >= new_reach * new_reach) {
            within = w;
            band_empty = band_empty || !narrow(band, ux, uy, c_inverse, band_width, false);
            reach = new_reach;
            candidate = p;
            return;
        }
        // Or the points turn back, or stray, within the band.
        const double p_reach = std::sqrt(px * px + py * py);
        cone b = band;
        if (!band_empty && narrow(b, ux, uy, c_inverse, band_width, false) &&
            (p_reach <= band_width ||
             narrow(b, px / p_reach, py / p_reach, 1 / p_reach, band_width, false))) {
            band = b;
            turned = true;
            far = candidate;
            far_is_candidate = p_reach > new_reach;
            reach = std::fmax(new_reach, p_reach);
            candidate = p;
            return;
        }
    } else if (const double p_reach = std::sqrt(px * px + py * py);
               p_reach <= band_width ||
               narrow(band, px / p_reach, py / p_reach, 1 / p_reach, band_width, false)) {
        if (p_reach > reach) {
            reach = p_reach;
            far_is_candidate = true;
        } else if (far_is_candidate) {
            far = candidate;
            far_is_candidate = false;
        }
        candidate = p;
        return;
    }
    // The candidate becomes a vertex, the anchor of the lines that follow.
    keep_candidate();
    within = band = {};
    band_empty = turned = false;
    reach = 0;
    candidate = p;
}
