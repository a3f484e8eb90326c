// What the window device does about a broken X connection. Xlib's own
// handlers print a line and end the process at the first lost connection or
// unexpected protocol error, and the destructors that exit runs then wait for
// events from the dead server. With these handlers the device learns of the
// failure instead, stops using the window, and the run goes on.
#pragma once

#include <string>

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

}  // namespace gfx
