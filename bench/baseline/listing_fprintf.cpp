// The baseline's listing: app/listing.cpp as of commit 9dfb0c7, one fprintf per
// line. Keep its writing as it is: it is what hzplot is measured against (the
// refusal of the input as the listing and the keeping are the program's own).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/flush_output.h"
#include "core/run_state.h"
#include "listing/listing.h"

static char listing_buffer[1 << 16];  // stdio buffer of f2
static int write_errno = 0;           // errno of the first failed write, 0 while all went well

static void note_write(int result) {
    if (result < 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
}

listing_opening listing_open(const char* name, FILE* input) {
    struct stat a, b;
    if (input != nullptr && stat(name, &a) == 0 && fstat(fileno(input), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return listing_is_input;
    f2 = std::fopen(name, "w");
    if (f2 == nullptr) return listing_not_opened;
    flush_output_with(listing_flush);
    std::setvbuf(f2, listing_buffer, _IOFBF, sizeof listing_buffer);
    return listing_opened;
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

void listing_flush(bool run_ends) {
    if (f2 == nullptr) return;
    if (std::fflush(f2) != 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
    if (run_ends && write_errno != 0)
        std::fprintf(stderr, "hzplot: cannot write the listing \"%s\": %s\n", listing_name,
                     listing_failure());
}

long listing_write_on_signal() { return -1; }  // the baseline keeps nothing on a signal
