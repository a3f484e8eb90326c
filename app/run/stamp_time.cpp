/*
 * Turns SOURCE_DATE_EPOCH into the seconds handed to the drawing in stamp_epoch, which is written
 * only once the whole text has passed.
 */
#include "app/run/stamp_time.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "display/screen.h"

// 9999-12-31 23:59:59 UTC, the last second a four-digit year shows.
constexpr int64_t last_stamp_second = 253402300799;

// The seconds of text, or -1 when it is no such number.
static int64_t stamp_seconds(const char* text) {
    int64_t seconds = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return -1;
        // This cannot overflow: seconds is at most 253402300799 before the step, so the result
        // stays near 2.5e12, far inside 64 bits.
        seconds = seconds * 10 + (*p - '0');
        if (seconds > last_stamp_second) return -1;
    }
    return seconds;
}

result set_stamp_time() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    // Empty text has to stop here, since stamp_seconds would give 0 for it, the same valid time as
    // for "0".
    if (text == nullptr || *text == '\0') return success();
    int64_t seconds = stamp_seconds(text);
    if (seconds < 0)
        return failure("SOURCE_DATE_EPOCH \"" + std::string(text) +
                       "\" is not a time the date stamp can show: give whole seconds since 1970 "
                       "in digits, at most " +
                       std::to_string(last_stamp_second) +
                       " (the end of 9999 UTC), or leave it empty for the clock");
    stamp_epoch = seconds;
    return success();
}
