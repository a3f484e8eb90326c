// The reader of the horizon file: the velocity line, the extents line, then
// the records, each horizon's consecutive points handed to ray as segments.
#pragma once

enum horizon_status {
    horizons_complete,   // read to the end record
    horizons_cut_short,  // the data ended or turned unreadable before the end record;
                         // treated as an end record, and reported
    horizons_unreadable  // the velocity or the extents line could not be read; reported
};

// Reads f1 to its end record: calls set_screen once after the extents line,
// ray once per segment, and writes the separator and end lines of the listing.
horizon_status read_horizons(float* v_zero, float* k);
