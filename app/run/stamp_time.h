// SOURCE_DATE_EPOCH: the time the date stamp shows in place of the clock.
#pragma once

#include "core/result.h"

// Hands the time of SOURCE_DATE_EPOCH to the drawing; the clock stays when it
// is unset or empty. A failure when the value is not a time the stamp can
// show: anything but ASCII digits (as date +%s prints the times from 1970
// on), or a time after the end of the year 9999 UTC.
result set_stamp_time();
