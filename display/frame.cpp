#include <cstdio>
#include <ctime>

#include "display/colours.h"
#include "display/screen.h"

void box_draw() {
    setcolor(frame_colour);
    line(view.left, view.top, view.right, view.top);
    moveto(view.right, view.top);
    lineto(view.right, view.bottom);
    lineto(view.left, view.bottom);
    lineto(view.left, view.top);
}

// The time to stamp: stamp_epoch, shown as UTC, when it is given, so that the
// same input gives the same image; otherwise the local clock.
static bool stamp_time(std::tm* when) {
    if (stamp_epoch >= 0) {
        std::time_t t = static_cast<std::time_t>(stamp_epoch);
        return gmtime_r(&t, when) != nullptr;
    }
    std::time_t now = std::time(nullptr);
    return localtime_r(&now, when) != nullptr;
}

void dater() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm when{};
    if (!stamp_time(&when)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d\n", days[when.tm_wday],
                  months[when.tm_mon], when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec,
                  when.tm_year + 1900);
    outtext(text);
}
