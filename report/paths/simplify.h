// Paths simplified as their points come: a point is left out when the
// simplified path passes within the tolerance of it, so that a long gently
// curving horizon keeps the vertices its shape needs and no more. A stretch
// that goes back and forth along one line, as picks rounded to a few digits
// do, keeps its farthest point and its last: its ink within the tolerance.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "report/paths/vertex_list.h"

// The simplified paths of one representation, one after another.
class path_store {
   public:
    // The vertices lie within tolerance of the points given, their rounding
    // to the grid of vertex_unit (at most half a unit each way) too.
    explicit path_store(double tolerance)
        : tolerance(std::max(tolerance - 0.71 * vertex_unit, 0.0)) {}

    // Starts a new path at p, ending the one before; p, as every point
    // given, is taken to the grid of vertex_unit first.
    void start(page_point p);
    // Carries the open path on to p.
    void add(page_point p);
    // Ends the open path, if any.
    void end();
    bool is_open() const { return open; }
    // Appends the paths of other, which have ended, as they are, and
    // empties other; the open path, if any, is ended first.
    void take_paths_of(path_store& other);
    // Leaves out the paths marked in left_out (by their order), which have
    // ended.
    void leave_out(const std::vector<char>& left_out);

    // The vertices, and where each path begins in them; a path ends where
    // the next begins, the last at the end.
    const vertex_list& vertices() const { return points; }
    const std::vector<size_t>& starts() const { return path_starts; }

   private:
    // Directions from the anchor: from (rx, ry) counterclockwise to (lx, ly),
    // less than half a turn; all of them while bounded is false.
    struct cone {
        bool bounded = false;
        double rx = 0, ry = 0, lx = 0, ly = 0;
    };

    void keep_candidate();

    double tolerance;
    vertex_list points;
    std::vector<size_t> path_starts;
    bool open = false;
    // The last vertex kept is the anchor; candidate is the last point given,
    // which ends the line from the anchor unless a later point can.
    page_point anchor{}, candidate{};
    bool has_candidate = false;
    // The directions that pass within the tolerance of every point between
    // the anchor and the candidate; and those within a band's half width
    // of every point, the candidate too once the line has turned back.
    cone within, band;
    bool band_empty = false;
    double reach = 0;  // the farthest of those points from the anchor
    // Once the points have turned back along the line: far is the farthest,
    // a vertex before the candidate unless it is the candidate.
    bool turned = false, far_is_candidate = false;
    page_point far{};
};
