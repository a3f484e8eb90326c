// Where a representation's ink already lies, so that a path drawn wholly
// under ink of its own colour, which changes nothing a reader can see, can be
// left out: a spray of short migrated dashes is mostly such paths.
#pragma once

#include <cstdint>
#include <vector>

#include "report/paths/simplify.h"

// Cells of one row of a grid, first to last.
struct cell_run {
    int32_t row, first, last;
};

class coverage_grid {
   public:
    // A grid of square cells of side cell over the rectangle; ink outside it
    // never counts as covered.
    coverage_grid(double left, double top, double width, double height, double cell);

    // Whether every cell that the stroke of the polyline, width wide, could
    // touch is covered.
    bool covers(const page_point* points, size_t count, double width) const;
    // Marks the cells that lie wholly within radius of the polyline.
    void mark(const page_point* points, size_t count, double radius);

    // The two halves of each, apart, so that the cells can be worked out on
    // other threads than the one that looks them up and marks them in order.
    // touched adds to runs the cells that covers looks up, or is false where
    // some lie beyond the grid; inside adds those that mark marks.
    bool touched(const page_point* points, size_t count, double width,
                 std::vector<cell_run>& runs) const;
    void inside(const page_point* points, size_t count, double radius,
                std::vector<cell_run>& runs) const;
    bool all_set(const cell_run* runs, size_t count) const;
    void set(const cell_run* runs, size_t count);

   private:
    double left = 0, top = 0, cell = 1;
    long columns = 0, rows = 0;
    std::vector<uint64_t> bits;
};
