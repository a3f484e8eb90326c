// Whether an X display answers, asked before a window library connects to it:
// Xlib waits without limit for a server that accepts the connection and never
// answers (a stale ssh -X forwarding), where this gives up after a time.
#pragma once

#include <string>

namespace gfx {

// The longest the probe waits for the server's whole setup reply. A server
// answers the connection setup within one round trip; this leaves room for a
// slow remote link.
constexpr int x_answer_limit_ms = 3000;

enum class x_answer {
    answers,    // the server replied (a refusal is a reply too), or nobody can tell
    no_server,  // nothing accepts connections there: the window library fails at once
    silent,     // accepted, and no whole reply within x_answer_limit_ms
};

// Connects to the display named by name (":N", "unix:N", "HOST:N", each with
// an optional ".SCREEN"; TCP port 6000 + N for a host), sends a connection
// setup request and waits for the whole reply, as the window library would.
// For silent and no_server, reason says what happened, naming the display.
// Names of other forms are not probed.
x_answer probe_x_display(const std::string& name, std::string& reason);

// The reason of the last probe that found the display silent; empty when the
// last probe found an answer. The auto device tells the user of it.
const std::string& x_silence();

}  // namespace gfx
