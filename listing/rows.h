// The listing's formats beside the classic one, for other programs to load:
// csv, a header line and a row per point, and gmt, GMT's multisegment text.
// Both name each point's horizon and write its numbers in full, as the
// shortest text that reads back to the same double.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/representation.h"
#include "listing/listing.h"

enum class listing_format : uint8_t { classic, csv, gmt };
extern listing_format listing_format_now;  // set by --listing-format, for the whole run

// The horizon a row belongs to: its number (1 for the first start record)
// and its name, empty where it has none.
struct row_horizon {
    int64_t number;
    std::string_view name;
};

// "horizon,name,representation,x,value,end": the csv listing's first line.
void listing_rows_header();

// Where a segment stands in its line: it continues the line before, whose
// last point is its start, so that its end alone is listed; it starts a line
// (a horizon's first segment, a migrated segment that does not join the one
// before), both ends listed, the start marked "start" in csv and under a
// "> -Z" header in gmt; or it is a line of one point (a migrated pick
// between picks too steep to migrate), listed once, as a start.
enum class row_line : uint8_t { continues, starts, lone };

// The rows of one converted segment; nothing for the classic format.
void listing_rows(representation which, double xs, double vs, double xe, double ve, row_line line,
                  row_horizon horizon);
void listing_rows(listing_text& text, representation which, double xs, double vs, double xe,
                  double ve, row_line line, row_horizon horizon);
