// The signals that end a run early (SIGINT, SIGTERM, SIGHUP) and the one
// that must not (SIGPIPE).
#pragma once

// Installs the handlers; called first thing in main. From then on a write to
// a pipe or socket whose reader has gone fails as a write (EPIPE) instead of
// killing the run, and SIGINT, SIGTERM or SIGHUP, wherever they arrive (in
// the record loop, at the prompt, in the final wait), write every whole
// listing line converted so far, then one message, and end the run by the
// signal, so that its status is 128 + the signal's number.
void catch_signals();
