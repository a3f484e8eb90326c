/*
 * Replaces Xlib's error handlers with ones that record a failure as text, so that the caller can
 * check x_failure after its calls instead of losing the process. The handlers, x_window_exists and
 * the freeze watch meet in connection_failure and cut_as_frozen, which x_watch_begin clears. A
 * freeze watch never writes the text itself: its thread shuts the socket down, the blocked Xlib
 * call fails, and on_io_error words the failure on the calling thread.
 */
#include "gfx/x11/x_watch.h"

#include <X11/Xlib.h>
#include <sys/socket.h>

#include <atomic>

#include "core/loaded_library.h"
#include "core/run_reset.h"
#include "gfx/x11/x_probe.h"

namespace gfx {
namespace {

// libX11's functions, looked up once it is loaded; XSetIOErrorExitHandler
// exists from libX11 1.7 on and may be missing.
decltype(&::XSetErrorHandler) set_error_handler = nullptr;
decltype(&::XSetIOErrorHandler) set_io_error_handler = nullptr;
decltype(&::XSetIOErrorExitHandler) set_io_error_exit_handler = nullptr;
decltype(&::XGetErrorText) get_error_text = nullptr;
decltype(&::XGetWindowAttributes) get_window_attributes = nullptr;

const library_function x11_functions[] = {
    optional<set_io_error_exit_handler>("XSetIOErrorExitHandler"),
    needed<get_error_text>("XGetErrorText"),
    needed<get_window_attributes>("XGetWindowAttributes"),
    needed<set_io_error_handler>("XSetIOErrorHandler"),
    needed<set_error_handler>("XSetErrorHandler"),
};

loaded_library x11_library{"libX11.so.6", "libX11", x11_functions};

XIOErrorHandler xlib_io_error = nullptr;  // the handler before ours: Xlib's, which exits
RUN_VARIABLE(xlib_io_error)
Display* watched = nullptr;  // the display whose exit x_watch_display took
RUN_VARIABLE(watched)
XID watched_window = 0;  // the window on it
RUN_VARIABLE(watched_window)
std::string connection_failure;  // x_failure(), set by the handlers
RUN_VARIABLE(connection_failure)
std::atomic<bool> cut_as_frozen = false;  // an x_freeze_watch cut the connection
RUN_VARIABLE(cut_as_frozen)

int on_io_error(Display* display) {
    // Both handlers write only while the text is empty, so the first cause stays: a destroyed
    // window is still reported as such if the connection drops later.
    if (connection_failure.empty() && cut_as_frozen) {
        connection_failure = std::string("the X display ") + DisplayString(display) +
                             " did not answer within " + std::to_string(x_answer_limit_ms / 1000) +
                             " s";
    } else if (connection_failure.empty()) {
        connection_failure =
            std::string("the connection to the X display ") + DisplayString(display) + " was lost";
    }
    if (display == watched) return 0;  // its exit handler returns: Xlib calls fail from now on
    return xlib_io_error != nullptr ? xlib_io_error(display) : 0;
}

// Xlib calls this once on_io_error has returned; its default here would exit the process, so the
// empty body is what keeps the run alive.
void on_io_error_exit(Display*, void*) {}

int on_protocol_error(Display* display, XErrorEvent* error) {
    if (connection_failure.empty() && error->resourceid == watched_window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        connection_failure = x_window_destroyed;
    } else if (connection_failure.empty()) {
        char text[160] = "";
        get_error_text(display, error->error_code, text, sizeof text);
        connection_failure =
            std::string("the X server refused a request for the window (") + text + ")";
    }
    return 0;
}

}  // namespace

result x_watch_begin() {
    connection_failure.clear();
    cut_as_frozen = false;
    // Read before load, so that the handlers are installed only by a call that found the library
    // not yet loaded.
    const bool first = x11_library.handle == nullptr;
    if (result loaded = load(x11_library); !loaded.ok()) return loaded;
    if (first) {
        const XIOErrorHandler before = set_io_error_handler(on_io_error);
        // Keeping on_io_error itself here would make it call itself without end for an unwatched
        // display.
        xlib_io_error = before != on_io_error ? before : nullptr;
        set_error_handler(on_protocol_error);
    }
    return success();
}

void x_watch_display(void* display, unsigned long window) {
    // Set before the early return, so a destroyed window is recognised even where libX11 has no
    // exit handler to replace.
    watched_window = window;
    if (set_io_error_exit_handler == nullptr || display == nullptr) return;
    watched = static_cast<Display*>(display);
    set_io_error_exit_handler(watched, on_io_error_exit, nullptr);
}

void x_unwatch_display() {
    // A null handler restores Xlib's default; watched is set only when the function was found, so
    // no check of the pointer is needed.
    if (watched != nullptr) set_io_error_exit_handler(watched, nullptr, nullptr);
    watched = nullptr;
    watched_window = 0;
}

const std::string& x_failure() { return connection_failure; }

bool x_window_exists(void* display, unsigned long window) {
    if (get_window_attributes == nullptr || !connection_failure.empty()) return false;
    XWindowAttributes attributes;
    // The second test catches a failure that a handler recorded during this very round trip.
    return get_window_attributes(static_cast<Display*>(display), window, &attributes) != 0 &&
           connection_failure.empty();
}

void x_freeze_watch::start(void* display) {
    // Joins an earlier watcher first: assigning to a joinable std::thread would terminate the
    // program.
    stop();
    const std::lock_guard lock(mutex);
    fd = ConnectionNumber(static_cast<Display*>(display));
    stopping = false;
    in_calls = false;
    watcher = std::thread([this] { run(); });
}

void x_freeze_watch::stop() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    stopping_asked.notify_one();
    // Joined with the mutex released, because run must take it again to see stopping.
    if (watcher.joinable()) watcher.join();
}

// No wake-up here: the watcher looks at least once a limit, and a stretch's
// deadline is a limit away.
void x_freeze_watch::begin() {
    const std::lock_guard lock(mutex);
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(x_answer_limit_ms);
    in_calls = true;
}

void x_freeze_watch::end() {
    const std::lock_guard lock(mutex);
    in_calls = false;
}

void x_freeze_watch::run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        const auto now = std::chrono::steady_clock::now();
        if (in_calls && now >= deadline) {
            // Set before the shutdown, which wakes the blocked call whose handler reads this flag.
            cut_as_frozen = true;
            ::shutdown(fd, SHUT_RDWR);  // what waits on it returns, as after a lost connection
            return;
        }
        // Waiting releases the mutex for begin and end. Asleep since 0 s, with a stretch begun at
        // 1 s, the watcher wakes at 3 s, then sleeps until the deadline at 4 s.
        stopping_asked.wait_until(
            lock, in_calls ? deadline : now + std::chrono::milliseconds(x_answer_limit_ms));
    }
}

}  // namespace gfx
