// Where a representation's ink already lies, so that a path drawn wholly
// under ink of its own colour, which changes nothing a reader can see, can be
// left out: a spray of short migrated dashes is mostly such paths.
#pragma once

#include <cstdint>
#include <vector>

#include "report/simplify.h"

class coverage_grid {
   public:
    coverage_grid() = default;
    // A grid of square cells of side cell over the rectangle; ink outside it
    // never counts as covered.
    coverage_grid(double left, double top, double width, double height, double cell);

    // Whether every cell that the stroke of the polyline, width wide, could
    // touch is covered.
    bool covers(const page_point* points, size_t count, double width) const;
    // Marks the cells that lie wholly within radius of the polyline.
    void mark(const page_point* points, size_t count, double radius);

   private:
    // Whether the cells of the row from column c0 to c1 are all covered;
    // marks them.
    bool all_set(long c0, long c1, long row) const;
    void set_run(long c0, long c1, long row);

    double left = 0, top = 0, cell = 1;
    long columns = 0, rows = 0;
    std::vector<uint64_t> bits;
};
