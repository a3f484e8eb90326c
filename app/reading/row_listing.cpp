#include "app/reading/row_listing.h"

#include "app/records/horizon_names.h"
#include "convert/horizon_picks.h"
#include "core/run_state.h"
#include "listing/rows.h"

void list_rows(listing_text* text, representation which, double xs, double vs, double xe, double ve,
               bool list_start) {
    row_line line = list_start ? row_line::starts : row_line::continues;
    if (which == representation::migrated) {
        // Segment by segment each migrated segment has its own dip, and so
        // its own two ends; a migrated pick whose neighbours are too steep
        // comes as a segment from it to itself.
        if (!migration.picks)
            line = row_line::starts;
        else if (!list_start && xs == xe && vs == ve)
            line = row_line::lone;
    }
    const row_horizon horizon{horizon_now, horizon_name_of(horizon_now)};
    if (text != nullptr)
        listing_rows(*text, which, xs, vs, xe, ve, line, horizon);
    else
        listing_rows(which, xs, vs, xe, ve, line, horizon);
}
