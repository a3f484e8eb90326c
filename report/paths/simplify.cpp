#include "report/paths/simplify.h"

#include <algorithm>
#include <cmath>

void path_store::start(page_point p) {
    end();
    path_starts.push_back(points.size());
    points.push_back(p);
    open = true;
    has_candidate = bounded = false;
    reach = 0;
}

void path_store::end() {
    if (!open) return;
    if (has_candidate) points.push_back(candidate);
    open = has_candidate = false;
}

void path_store::leave_out(const std::vector<char>& left_out) {
    if (open) return;
    size_t kept_points = 0, kept_paths = 0;
    for (size_t p = 0; p < path_starts.size(); ++p) {
        const size_t start = path_starts[p];
        const size_t end = p + 1 < path_starts.size() ? path_starts[p + 1] : points.size();
        if (p < left_out.size() && left_out[p]) continue;
        path_starts[kept_paths++] = kept_points;
        std::copy(points.begin() + static_cast<ptrdiff_t>(start),
                  points.begin() + static_cast<ptrdiff_t>(end),
                  points.begin() + static_cast<ptrdiff_t>(kept_points));
        kept_points += end - start;
    }
    path_starts.resize(kept_paths);
    points.resize(kept_points);
}

bool path_store::admits(double dx, double dy) const {
    if (!bounded) return true;
    return rx * dy - ry * dx >= 0 && dx * ly - dy * lx >= 0;
}

bool path_store::narrow(double dx, double dy, double& nrx, double& nry, double& nlx,
                        double& nly) const {
    const double d2 = dx * dx + dy * dy;
    nrx = rx, nry = ry, nlx = lx, nly = ly;
    if (d2 <= tolerance * tolerance) return true;  // any line from the anchor passes near it
    // The directions within asin(tolerance / d) of the point's.
    const double d = std::sqrt(d2);
    const double s = tolerance / d, c = std::sqrt(1 - s * s);
    const double ux = dx / d, uy = dy / d;
    const double prx = ux * c + uy * s, pry = uy * c - ux * s;  // turned clockwise
    const double plx = ux * c - uy * s, ply = uy * c + ux * s;  // turned counterclockwise
    if (!bounded) {
        nrx = prx, nry = pry, nlx = plx, nly = ply;
        return true;
    }
    // Two arcs of less than half a turn meet in the arc from the later start
    // to the earlier end, if the start of one lies in the other.
    const auto within = [](double ax, double ay, double bx, double by, double x, double y) {
        return ax * y - ay * x >= 0 && x * by - y * bx >= 0;
    };
    if (within(rx, ry, lx, ly, prx, pry)) {
        nrx = prx, nry = pry;
    } else if (!within(prx, pry, plx, ply, rx, ry)) {
        return false;
    }
    if (within(rx, ry, lx, ly, plx, ply)) {
        nlx = plx, nly = ply;
    } else if (!within(prx, pry, plx, ply, lx, ly)) {
        return false;
    }
    return nrx * nly - nry * nlx >= 0;
}

void path_store::add(page_point p) {
    if (!has_candidate) {
        candidate = p;
        has_candidate = true;
        return;
    }
    const page_point& anchor = points.back();
    // p may end the line from the anchor if the line passes near the
    // candidate and every point before it, and reaches as far as they do.
    const double cx = candidate.x - anchor.x, cy = candidate.y - anchor.y;
    const double px = p.x - anchor.x, py = p.y - anchor.y;
    double nrx, nry, nlx, nly;
    const double candidate_reach = std::sqrt(cx * cx + cy * cy);
    const double new_reach = std::fmax(reach, candidate_reach);
    if (narrow(cx, cy, nrx, nry, nlx, nly)) {
        bounded = bounded || cx * cx + cy * cy > tolerance * tolerance;
        rx = nrx, ry = nry, lx = nlx, ly = nly;
        if (admits(px, py) && px * px + py * py >= new_reach * new_reach) {
            reach = new_reach;
            candidate = p;
            return;
        }
    }
    // The candidate becomes a vertex, the anchor of the lines that follow.
    points.push_back(candidate);
    bounded = false;
    reach = 0;
    candidate = p;
}
