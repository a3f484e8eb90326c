// The listing of a converted segment in the csv or gmt format, for the sinks
// of the run and of the threads that convert ahead of it: the horizon's
// number and name, and where the segment stands in its line.
#pragma once

#include "core/representation.h"
#include "listing/listing.h"

// To the listing file, or with text into text.
void list_rows(listing_text* text, representation which, double xs, double vs, double xe, double ve,
               bool list_start);
