// The conversion on its own: segments converted on the memory device with the
// listing in memory.
#include "convert/ray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/run_state.h"
#include "display/screen.h"
#include "gfx/graphics.h"
#include "listing/listing.h"

namespace {

void open_plot() {
    setenv("HZPLOT_DEVICE", "memory", 1);
    setenv("HZPLOT_SCREEN", "640x480", 1);
    stamp_epoch = 668164023;
    int16_t driver, mode;
    detectgraph(&driver, &mode);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
    top_left = 0;
    set_screen(0, 5, 10, 4);
}

// The depths a run lists follow its velocity line even where another run of
// the same process converted the same picks before (as the fuzzing harness
// does run after run).
TEST(ray, depths_follow_the_velocity_of_the_run) {
    open_plot();
    unmig = 1;
    char* text = nullptr;
    size_t size = 0;
    f2 = open_memstream(&text, &size);
    output_file = 1;
    output_flag = 1;
    for (float v_zero : {3000.0f, 2000.0f, 3000.0f}) {
        ray_start();
        ray(0, 1, 5, 1.1f, v_zero, 0.5f);
    }
    EXPECT_TRUE(listing_close().ok());
    output_file = 0;
    std::string listing(text, size);
    std::free(text);
    closegraph();
    unmig = 0;
    // Each call lists its start and end: depths of 3000, 2000, then 3000 again.
    size_t third = listing.find('\n', listing.find('\n') + 1) + 1;
    size_t fifth = listing.find('\n', listing.find('\n', third) + 1) + 1;
    std::string first = listing.substr(0, third), second = listing.substr(third, fifth - third),
                last = listing.substr(fifth);
    EXPECT_EQ(first, "0.000  1704.153\n5.000  1899.184\n");
    EXPECT_EQ(second, "0.000  1136.102\n5.000  1266.123\n");
    EXPECT_EQ(last, first);
}

}  // namespace
