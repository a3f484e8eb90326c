// Migrated depth's dashes, made from its paths before ink under ink is left
// out, so that what is left out cannot change the dashes of the rest.
#pragma once

#include "report/paths/simplify.h"

// The dashes in proportion to a line's width in pt.
double dash_scale(double line_width);

// The paths as dashes of on pt drawn and off pt left out, each dash a path
// of its own, the pattern carried on from each path to the next: migration
// makes a horizon of many short paths, which dashes begun afresh on each
// would leave solid. Paths longer in all than dense_lines times round the
// area they lie in fill it too thickly for a dash to show, and are left
// solid: false then, and into is left alone.
bool make_dashes(const path_store& paths, double on, double off, double around, path_store& into);

// The length in pt of the paths from the one numbered from on, which have
// ended; and whether paths of this length are too dense for dashes.
double paths_length(const path_store& paths, size_t from);
bool too_dense_for_dashes(double length, double around);
