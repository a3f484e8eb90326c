// libFuzzer target: one input is one run of the horizon reader, the
// conversion and the display on the in-memory device. The first byte picks
// the switches, the screen and the listing's format, the rest is the
// horizon file. The program's
// messages go to the error stream: run with -close_fd_mask=2 to keep them out.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/reading/record_loop.h"
#include "app/run/run_sink.h"
#include "core/fp_stop.h"
#include "core/run_end.h"
#include "core/run_reset.h"
#include "core/run_state.h"
#include "display/screen.h"
#include "gfx/graphics.h"
#include "listing/listing.h"
#include "listing/rows.h"

// A floating-point stop ends the run: back to the fuzzer for the next input.
struct run_ended {};
[[noreturn]] static void throw_run_ended(int) { throw run_ended{}; }

static void start_graphics(bool small) {
    setenv("HZPLOT_DEVICE", "memory", 1);
    setenv("HZPLOT_SCREEN", small ? "320x200" : "640x480", 1);
    stamp_epoch = 668164023;
    int16_t driver, mode;
    detectgraph(&driver, &mode);
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) std::abort();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    reset_run();
    uint8_t choice = data[0];
    mig = choice & 1;
    unmig = (choice >> 1) & 1;
    tim = (choice >> 2) & 1;
    if (!mig && !unmig && !tim) tim = 1;
    horizon_name = "fuzz.hor";
    listing_name = "/dev/null";

    int fd = memfd_create("horizons", 0);
    if (fd < 0) std::abort();
    if (size > 1 && write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
    lseek(fd, 0, SEEK_SET);
    f1 = fdopen(fd, "r");
    output_file = (choice >> 3) & 1;
    const int format = (choice >> 5) & 3;
    listing_format_now = format == 1   ? listing_format::csv
                         : format == 2 ? listing_format::gmt
                                       : listing_format::classic;
    if (output_file && !(listing_open("/dev/null", nullptr).ok() && listing_start().ok()))
        std::abort();
    start_graphics((choice >> 4) & 1);
    fp_begin();  // a stop in the run before left its flags behind

    end_run_with(throw_run_ended);
    try {
        float v_zero = 0, k = 0;
        const sink_scope outputs(run_sink(false));
        if (read_horizons(&v_zero, &k).header_read) {
            outtextxy(20, 30, horizon_name);
            std::snprintf(msg, sizeof msg, "V = %1.1f + %1.2fz", static_cast<double>(v_zero),
                          static_cast<double>(k));
            outtextxy(148, 30, msg);
        }
    } catch (const run_ended&) {
    }
    closegraph();
    std::fclose(f1);
    if (output_file) (void)listing_close();
    return 0;
}
