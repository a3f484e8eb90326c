/*
 * Prepares drawing for benchmarks through environment settings and a static flag; failed
 * initialisation exits with status 1, so callers check nothing.
 */
#include "bench/micro_graphics.h"

#include <cstdio>
#include <cstdlib>

#include "display/screen.h"
#include "gfx/graphics.h"

void open_memory_graphics() {
    static bool open = false;
    if (open) return;
    // The final 1 replaces any value inherited from the environment.
    setenv("HZPLOT_DEVICE", "memory", 1);
    unsetenv("HZPLOT_SCREEN");
    int16_t driver, mode;
    detectgraph(&driver, &mode);
    initgraph(&driver, &mode, "");
    if (int16_t result = graphresult(); result != grOk) {
        std::fprintf(stderr, "hzplot_micro: initgraph: %s\n", grapherrormsg(result));
        std::exit(1);
    }
    set_screen(0, 8000, 10000, 4);
    open = true;
}
