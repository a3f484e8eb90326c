// The baseline's listing: app/listing.cpp as of commit 9dfb0c7, one fprintf per
// line. Keep its writing as it is: it is what hzplot is measured against (the
// refusal of the input as the listing and the keeping are the program's own).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/flush_output.h"
#include "core/run_state.h"
#include "listing/listing.h"

static char listing_buffer[1 << 16];  // stdio buffer of f2
static int write_errno = 0;           // errno of the first failed write, 0 while all went well

static void note_write(int result) {
    if (result < 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
}

result listing_open(const char* name, FILE* input) {
    const std::string cannot = std::string("\nCan't open ") + name + " to write data";
    struct stat a, b;
    if (input != nullptr && stat(name, &a) == 0 && fstat(fileno(input), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return failure(cannot + "\nhzplot: the listing \"" + name +
                       "\" would overwrite the horizon file \"" + horizon_name + "\"");
    f2 = std::fopen(name, "w");
    if (f2 == nullptr) return failure(cannot);
    flush_output_with(listing_flush);
    std::setvbuf(f2, listing_buffer, _IOFBF, sizeof listing_buffer);
    return success();
}

void listing_separator() { note_write(std::fprintf(f2, "%d  %d  %1.1f\n", 0, 0, 0.0)); }

void listing_end() { note_write(std::fprintf(f2, "%d  %d  %1.1f\n", -1, 0, 0.0)); }

void listing_point(double position, double vertical) {
    note_write(std::fprintf(f2, "%3.3f  %3.3f\n", position, vertical));
}

static result written() {
    if (write_errno == 0) return success();
    return failure(std::string("cannot write the listing \"") + listing_name +
                   "\": " + std::strerror(write_errno));
}

result listing_close() {
    if (std::ferror(f2) && write_errno == 0) write_errno = EIO;
    if (std::fclose(f2) != 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
    f2 = nullptr;
    flush_output_with(nullptr);
    return written();
}

result listing_flush() {
    if (f2 == nullptr) return success();
    if (std::fflush(f2) != 0 && write_errno == 0) write_errno = errno != 0 ? errno : EIO;
    return written();
}

long listing_write_on_signal() { return -1; }  // the baseline keeps nothing on a signal
