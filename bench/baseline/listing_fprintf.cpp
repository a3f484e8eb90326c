// The baseline's listing: app/listing.cpp as of commit 9dfb0c7, one fprintf per
// line. Keep it as it is: it is what hzplot is measured against.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/fp_stop.h"
#include "core/run_state.h"
#include "listing/listing.h"

static char listing_buffer[1 << 16];  // stdio buffer of f2
static int write_errno = 0;           // errno of the first failed write, 0 while all went well

static void note_write(int result) {
    if (result < 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
}

bool listing_open(const char* name) {
    f2 = std::fopen(name, "w");
    if (f2 == nullptr) return false;
    fp_stop_keep(listing_keep_on_stop);
    std::setvbuf(f2, listing_buffer, _IOFBF, sizeof listing_buffer);
    return true;
}

void listing_separator() { note_write(std::fprintf(f2, "%d  %d  %1.1f\n", 0, 0, 0.0)); }

void listing_end() { note_write(std::fprintf(f2, "%d  %d  %1.1f\n", -1, 0, 0.0)); }

void listing_point(double position, double vertical) {
    note_write(std::fprintf(f2, "%3.3f  %3.3f\n", position, vertical));
}

bool listing_close() {
    if (std::ferror(f2) && write_errno == 0) write_errno = EIO;
    if (std::fclose(f2) != 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
    f2 = nullptr;
    return write_errno == 0;
}

const char* listing_failure() { return std::strerror(write_errno); }

void listing_keep_on_stop() {
    if (f2 == nullptr) return;
    if (std::fflush(f2) != 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
    if (write_errno != 0)
        std::fprintf(stderr, "hzplot: cannot write the listing \"%s\": %s\n", listing_name,
                     listing_failure());
}
