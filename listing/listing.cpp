#include "listing/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/fp_stop.h"
#include "core/run_state.h"
#include "listing/fixed3.h"

static char pending[1 << 18];  // lines not yet handed to f2
static size_t pending_size = 0;
static int write_errno = 0;  // errno of the first failed write, 0 while all went well

static void note_failure() {
    if (write_errno == 0) write_errno = errno != 0 ? errno : EIO;
}

static void flush_pending() {
    if (pending_size != 0 && std::fwrite(pending, 1, pending_size, f2) != pending_size)
        note_failure();
    pending_size = 0;
}

thread_local listing_text* listing_into = nullptr;

constexpr size_t longest_line = 2 * fixed3_max_length + 4;

// Room for one more line of any kind.
static char* line_space() {
    if (listing_text* text = listing_into) {
        if (text->bytes.size() - text->size < longest_line) {
            const size_t grown = std::max<size_t>(2 * text->bytes.size(), 1 << 16);
            if (text->limit != 0 && grown > text->limit) throw fp_unusual{};
            text->bytes.resize(grown);
        }
        return text->bytes.data() + text->size;
    }
    if (sizeof pending - pending_size < longest_line) flush_pending();
    return pending + pending_size;
}

// The line at line_space() ends at end.
static void line_written(const char* end) {
    if (listing_text* text = listing_into)
        text->size = static_cast<size_t>(end - text->bytes.data());
    else
        pending_size = static_cast<size_t>(end - pending);
}

static void add_text(const char* text) {
    size_t length = std::strlen(text);
    char* start = line_space();
    std::memcpy(start, text, length);
    line_written(start + length);
}

void listing_write(const listing_text& text) {
    flush_pending();
    if (text.size != 0 && std::fwrite(text.bytes.data(), 1, text.size, f2) != text.size)
        note_failure();
}

bool listing_open(const char* name) {
    f2 = std::fopen(name, "w");
    pending_size = 0;
    write_errno = 0;
    if (f2 == nullptr) return false;
    fp_stop_keep(listing_keep_on_stop);
    std::setvbuf(f2, nullptr, _IONBF, 0);  // the lines are gathered in pending already
    return true;
}

void listing_separator() { add_text("0  0  0.0\n"); }

void listing_end() { add_text("-1  0  0.0\n"); }

void listing_point(double position, double vertical) {
    char* start = line_space();
    char* p = format_fixed3(start, position);
    *p++ = ' ';
    *p++ = ' ';
    p = format_fixed3(p, vertical);
    *p++ = '\n';
    line_written(p);
}

bool listing_close() {
    flush_pending();
    if (std::ferror(f2) && write_errno == 0) write_errno = EIO;
    if (std::fclose(f2) != 0) note_failure();
    f2 = nullptr;
    return write_errno == 0;
}

const char* listing_failure() { return std::strerror(write_errno); }

void listing_keep_on_stop() {
    if (f2 == nullptr) return;
    flush_pending();
    if (std::fflush(f2) != 0) note_failure();
    if (write_errno != 0)
        std::fprintf(stderr, "hzplot: cannot write the listing \"%s\": %s\n", listing_name,
                     listing_failure());
}
