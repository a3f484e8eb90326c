// What the window device does about a broken X connection. Xlib's own
// handlers print a line and end the process at the first lost connection or
// unexpected protocol error, and the destructors that exit runs then wait for
// events from the dead server. With these handlers the device learns of the
// failure instead, stops using the window, and the run goes on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/result.h"

namespace gfx {

// Loads libX11 (the library SDL uses) and sets the process-wide error
// handlers. Call before SDL connects to an X display. A failure when libX11
// cannot be loaded.
result x_watch_begin();

// From now on a lost connection to display (an X Display*) no longer ends the
// process, and a request on window that fails because the window is gone
// reads as its destruction. Before this call a lost connection still ends the
// process, with Xlib's message: SDL may wait for an event in a loop that a
// dead connection would never leave (when it shows or hides a window), so
// call it only once the window is shown.
void x_watch_display(void* display, unsigned long window);

// Gives the end of the process back to Xlib for the watched display, before
// the window is hidden and destroyed.
void x_unwatch_display();

// What x_failure says when another program destroyed the watched window.
constexpr const char* x_window_destroyed = "another program destroyed it";

// Why the X connection or a request on it failed; empty while all is well.
// x_watch_begin empties it.
const std::string& x_failure();

// Whether window still exists on display: one round trip. False too when the
// connection is lost.
bool x_window_exists(void* display, unsigned long window);

// Bounds each stretch of calls on a display (between begin and end) to
// x_answer_limit_ms: a frozen server (stopped, say) would hold a call that
// waits for its reply for ever. Past the limit a thread of its own cuts the
// connection, so that the calls blocked on it return as on a lost one, and
// x_failure says that the display did not answer in time. Watch the display
// (x_watch_display) first, or the loss ends the process.
class x_freeze_watch {
   public:
    x_freeze_watch() = default;
    ~x_freeze_watch() { stop(); }
    x_freeze_watch(const x_freeze_watch&) = delete;
    x_freeze_watch& operator=(const x_freeze_watch&) = delete;

    void start(void* display);
    void stop();  // joins the thread; begin and end do nothing then

    void begin();
    void end();

   private:
    void run();

    std::mutex mutex;  // guards all below but the thread
    std::condition_variable stopping_asked;
    std::chrono::steady_clock::time_point deadline;  // of the stretch under way
    bool in_calls = false;                           // between begin and end
    bool stopping = false;
    int fd = -1;  // the connection's socket
    std::thread watcher;
};

// A stretch of calls bounded by watch, for the scope it lives in.
class x_bounded_calls {
   public:
    explicit x_bounded_calls(x_freeze_watch& watch) : watch(watch) { watch.begin(); }
    ~x_bounded_calls() { watch.end(); }
    x_bounded_calls(const x_bounded_calls&) = delete;
    x_bounded_calls& operator=(const x_bounded_calls&) = delete;

   private:
    x_freeze_watch& watch;
};

}  // namespace gfx
