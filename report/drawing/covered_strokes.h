// The strokes of a PDF page's lines whose ink lies wholly under the ink of
// the strokes of their colour drawn before them: a dense block of horizons
// is mostly such strokes, which a reader renders to no effect. Left out,
// bench/report_ratios.sh's files (2 000 000 points, each a block) render in
// pdftoppm -r 100 in 0.62, 0.65 and 0.58 times matplotlib's time where they
// took 0.91, 0.97 and 1.31 (mixed: -t, -u, -t -u), and in 0.65, 0.62 and
// 0.55 where they took 0.67, 0.66 and 0.63 (plain), the medians of 12
// paired runs with cells of 0.1 pt (those of 0.2 pt now: covered_strokes.cpp),
// for some 0.1 s more of writing on 8 threads (1 s at 20 000 000 points);
// under 0.2 % of the pixels differ at 100 dpi, edge pixels that strokes
// drawn over one another darkened.
#pragma once

#include <cstddef>
#include <vector>

#include "report/drawing/panel_map.h"

// A stroke: the vertices from first to last of a store, first a move
// whether or not it starts a path.
struct stroke {
    size_t first, last;
};

// Leaves out of strokes, drawn in their order in one colour width wide
// through m and clipped to clip, each one every cell its ink could touch
// lies wholly under the ink of those kept before it. The cells of the
// strokes are worked out on threads, a chunk at a time, and looked up and
// marked in turn, so that what is left out does not depend on the threads.
void leave_out_covered_strokes(std::vector<stroke>& strokes, const path_store& paths,
                               const panel_map& m, const panel& clip, double width);
