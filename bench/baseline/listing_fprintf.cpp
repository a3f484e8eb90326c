// The baseline's listing lines: app/listing.cpp as of commit 9dfb0c7, one
// fprintf per line into a stdio buffer. Opening, closing, flushing and
// keeping the listing are the program's own; a failed write shows in f2's
// error flag, which the program's close reports.
#include <cstdio>

#include "bench/baseline/baseline.h"
#include "core/run_state.h"
#include "listing/listing.h"

static char listing_buffer[1 << 16];  // stdio buffer of f2

void fprintf_listing_start() {
    if (f2 == nullptr) return;
    std::setvbuf(f2, listing_buffer, _IOFBF, sizeof listing_buffer);
    // The old listing may still be being emptied: the flush waits for it.
    (void)listing_flush();
}

void fprintf_separator() { std::fprintf(f2, "%d  %d  %1.1f\n", 0, 0, 0.0); }

void fprintf_end() { std::fprintf(f2, "%d  %d  %1.1f\n", -1, 0, 0.0); }

void fprintf_point(double position, double vertical) {
    std::fprintf(f2, "%3.3f  %3.3f\n", position, vertical);
}
