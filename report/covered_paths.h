// The short paths of a representation whose ink a reader cannot tell from
// ink already drawn in its colour, found once all the paths are in and left
// out: a spray of short migrated dashes is mostly such paths.
#pragma once

#include "report/simplify.h"

struct coverage_rule {
    double left, top, width, height;  // where ink is looked up and marked, in pt
    double line_width;                // of the strokes
    double tolerance;                 // how far ink left out may lie from ink kept
    double cell;                      // the side of a coverage cell
};

// Leaves out of paths, taken in their order, each short path every point of
// whose ink lies within the tolerance of the ink of the paths kept before it:
// its stroke less the tolerance lies in cells wholly under that ink. The
// cells of each path are worked out on several threads, a chunk of paths at
// a time, and looked up and marked in order on the calling thread, so the
// paths left out are those of a pass on one thread. Nothing is left out
// where the grid would take more memory than a figure should (a page of
// many square metres) or than there is.
void leave_out_covered(path_store& paths, const coverage_rule& rule);
