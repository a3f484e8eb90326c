// The signals that end a run early (SIGINT, SIGTERM, SIGHUP) and the ones
// that must not (SIGPIPE, SIGXFSZ).
#pragma once

// Installs the handlers; called first thing in main. From then on a write to
// a pipe or socket whose reader has gone fails as a write (EPIPE), and one
// past the file-size limit (ulimit -f) as a write (EFBIG), instead of killing
// the run; and SIGINT, SIGTERM or SIGHUP, wherever they arrive (in
// the record loop, at the prompt, in the final wait), write every whole
// listing line converted so far, then one message, and end the run by the
// signal, so that its status is 128 + the signal's number.
void catch_signals();
