// The paper and the horizons' lines of a PDF page, with the migration shifts
// among them, written as page content by our own code on threads, so that
// cairo neither records nor deflates them: it writes the rest of the page,
// which is drawn over them (report/canvas/pdf_join.h puts the two together).
#pragma once

#include <string>
#include <vector>

#include "report/drawing/figure.h"

// The content in pieces, each deflated and complete in itself (its graphics
// state saved and put back, its clip set), in the order drawn. The paths are
// written as cairo would write them, in its fixed point and with its
// reductions, but in shorter strokes, which readers render faster: the page
// renders as cairo's own did but for antialiased edges where a stroke ends.
// False when memory or zlib failed.
bool pdf_lines(const figure& f, const page_layout& final_layout,
               std::vector<std::string>& deflated);
