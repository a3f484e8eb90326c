// The short paths of a representation whose ink a reader cannot tell from
// ink already drawn in its colour, found once all the paths are in and left
// out: a spray of short migrated dashes is mostly such paths.
#pragma once

#include <memory>

#include "report/paths/simplify.h"

class coverage_grid;

struct coverage_rule {
    double left, top, width, height;  // where ink is looked up and marked, in pt
    double line_width;                // of the strokes
    double tolerance;                 // how far ink left out may lie from ink kept
    double cell;                      // the side of a coverage cell
};

// Leaves out of paths each short path every point of whose ink lies within
// the tolerance of the ink of the paths kept before it: its stroke less the
// tolerance lies in cells wholly under that ink. Strokes of one colour look
// the same drawn in any order, so the short paths are taken longest first,
// by classes of lengths 0.1 pt wide and in their order within a class: a long
// dash then covers the short ones under it, where in file order each short
// one, come first, would have kept it (the migrated spray of two million
// points of bench/make_horizons: 3.3 MB of PDF in file order, 1.0 MB longest
// first). The cells of each path are worked out on several threads, a chunk
// of paths at a time, and looked up and marked in turn on the calling
// thread, so the paths left out do not depend on the threads.
// Nothing is left out where the grid would take more memory than a figure
// should (a page of many square metres) or than there is.
void leave_out_covered(path_store& paths, const coverage_rule& rule);

// The same in passes, as the paths come, so that a spray is never held
// whole: each pass takes the paths given since the last, the ink of the
// paths kept before stays in the grid, and those paths are kept for good, so
// that every path left out lies within the tolerance of ink that is drawn.
class coverage_passes {
   public:
    explicit coverage_passes(const coverage_rule& rule);
    ~coverage_passes();
    void pass(path_store& paths);
    // Keeps the paths there are for good, unlooked at and their ink unmarked.
    void settle(const path_store& paths);

   private:
    coverage_rule rule;
    std::unique_ptr<coverage_grid> grid;  // made at the first pass that needs it
    size_t settled = 0;                   // the paths kept by the passes before
};
