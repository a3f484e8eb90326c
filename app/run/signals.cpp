#include "app/run/signals.h"

#include <signal.h>
#include <unistd.h>

#include "core/result.h"
#include "core/run_state.h"
#include "gfx/graphics.h"
#include "listing/listing.h"

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Appends text to the message being built in a fixed buffer.
struct message {
    char text[512];
    size_t length = 0;
    void add(const char* s) {
        while (*s != '\0' && length < sizeof text) text[length++] = *s++;
    }
    void add(long n) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (count > 0 && length < sizeof text) text[length++] = digits[--count];
    }
};

const char* signal_name(int number) {
    switch (number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}

// The handler does the saving itself instead of setting a flag for the record
// loop to test: the loop's per-record path stays free of any test, and a run
// blocked in a read (the prompt, a horizon file on a FIFO, the final wait) or
// busy drawing or writing the image ends as promptly as one in the loop.
// It calls only async-signal-safe functions; the listing keeps its pending
// lines ready for it (listing_write_on_signal). The message is written whether
// or not the error stream still has a reader; the signal's default action
// then ends the process, so that the parent sees the signal (in a shell,
// status 128 + its number).
void end_on_signal(int number) {
    long lines = listing_write_on_signal();
    graph_remove_partial_image();
    message m;
    m.add(message_head);
    m.add("stopped by ");
    m.add(signal_name(number));
    if (lines >= 0) {
        m.add("; the listing \"");
        m.add(listing_name);
        m.add("\" is incomplete: ");
        m.add(lines);
        m.add(lines == 1 ? " line" : " lines");
    }
    m.add("\n");
    ssize_t ignored = ::write(2, m.text, m.length);
    (void)ignored;

    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    raise(number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    _exit(128 + number);
}

}  // namespace

void catch_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    for (int number : ending_signals) sigaddset(&action.sa_mask, number);
    for (int number : ending_signals) {
        // A signal ignored by whoever started the program (nohup) stays ignored.
        struct sigaction before;
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}
