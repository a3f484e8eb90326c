// How the program's code says that something failed. There are four ways,
// and only these:
//
//  1. The run's fatal ends, [[noreturn]]: the usage text (app/run/main.cpp), the
//     floating-point stop (core/fp_stop.h) and the end by a signal
//     (app/run/signals.h). Below app/run/main.cpp a run ends only through
//     end_run (core/run_end.h), which a library caller replaces with a throw.
//  2. A result, below: ok, or an exit status and a message for people. It is
//     returned by everything else that can fail and is seen across layers:
//     opening a file, writing the listing, a device opening or writing its
//     file, a setting with a bad value. The message says what failed, on
//     which file or line, and why; said() puts the program's name before it,
//     after the classic program's own line where the failure has one. The
//     caller decides whether the run goes on.
//  3. The graphics codes of gfx/graphics.h (grOk, grInvalidDriver ...), the
//     old-style interface that initgraph and graphresult keep; nothing else
//     uses them.
//  4. libpng's longjmp out of a failed write, which never leaves
//     gfx/devices/png_device.cpp: a result is made of it there.
//
// A thread converting ahead of the run (the parallel reading, the Python
// module's threads) that meets a floating-point event, fills its listing
// buffer or cannot get memory throws (fp_ahead_event, listing_full,
// std::bad_alloc) to hand its work back to the conversion one by one. That
// is not a failure, and it never leaves the function that started the thread.
#pragma once

#include <string>
#include <utility>

#include "core/exit_status.h"

struct [[nodiscard]] result {
    int status = status_done;  // status_done, or the exit status the failure calls for
    std::string message;       // why it failed, for people, without the program's name
    // The classic program's own line for this failure, where it has one,
    // written as it is before the message.
    std::string classic;

    bool ok() const { return status == status_done; }
};

inline result success() { return {}; }

inline result failure(std::string message, int status = status_failed) {
    return {status, std::move(message), {}};
}

// A failure the classic program reports with a line of its own, and the
// reason it leaves unsaid, if there is one.
inline result classic_failure(std::string line, std::string reason = {},
                              int status = status_failed) {
    return {status, std::move(reason), std::move(line)};
}

// What heads every message of the program's own. It is added where a
// message is written: by said and say, and by the end on a signal.
inline constexpr char message_head[] = "hzplot: ";

// The text written for a failure: its classic line, then the message after
// the program's name, each on a line of its own; no line end after the last.
inline std::string said(const result& r) {
    std::string text = r.classic;
    if (r.message.empty()) return text;
    if (!text.empty()) text += '\n';
    return text + message_head + r.message;
}
