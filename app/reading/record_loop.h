// The reader of the horizon file: the velocity line, the extents line, then
// the records, each horizon's consecutive points handed to ray as segments.
#pragma once

#include "core/result.h"

// How far the reading got: outcome is ok when it read to the end record.
// Otherwise it says where and why it stopped ("FILE:LINE: ..."), and
// header_read whether the records were read all the same: data that ends or
// turns unreadable before the end record is taken as ending there, while an
// unreadable velocity or extents line leaves nothing to draw.
struct horizons_read {
    result outcome;
    bool header_read = false;
};

// Reads f1 to its end record: calls set_screen once after the extents line,
// ray once per segment, and writes the separator and end lines of the listing.
horizons_read read_horizons(float* v_zero, float* k);
