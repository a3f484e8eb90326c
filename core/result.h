// How the program's code says that something failed. There are three ways,
// and only these:
//
//  1. The run's fatal ends, [[noreturn]]: the usage text (app/main.cpp), the
//     floating-point stop (core/fp_stop.h) and the end by a signal
//     (app/signals.h). Below app/main.cpp a run ends only through
//     end_run (core/run_end.h), which a library caller replaces with a throw.
//  2. A result, below: ok, or an exit status and a message for people. It is
//     returned by everything else that can fail and is seen across layers:
//     opening a file, writing the listing, a device opening or writing its
//     file, a setting with a bad value. The message says what failed, on
//     which file or line, and why; the caller adds nothing but the program's
//     name, and decides whether the run goes on.
//  3. The graphics codes of gfx/graphics.h (grOk, grInvalidDriver ...), the
//     old-style interface that initgraph and graphresult keep; nothing else
//     uses them.
//
// Inside the parallel reading, a thread converting ahead of the run that meets
// a floating-point event, fills its listing buffer or cannot get memory
// throws (fp_ahead_event, listing_full, std::bad_alloc) to hand its block
// back to the reading one by one. That is not a failure, and it never leaves
// app/pipeline.cpp.
#pragma once

#include <string>
#include <utility>

#include "core/exit_status.h"

struct [[nodiscard]] result {
    int status = status_done;  // status_done, or the exit status the failure calls for
    std::string message;       // why it failed, for people; empty when ok

    bool ok() const { return status == status_done; }
};

inline result success() { return {}; }

inline result failure(std::string message, int status = status_failed) {
    return {status, std::move(message)};
}
