// A program built without SDL2: the window device fails in initgraph and says
// why, and "auto" writes the image file even where a display is named.
#include "gfx_test_support.h"

namespace {

TEST_F(image_test, without_sdl2_window_fails_and_auto_writes_the_image) {
    setenv("DISPLAY", ":0", 1);
    setenv("HZPLOT_DEVICE", "window", 1);
    int16_t driver = 0;
    int16_t mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, grInvalidDriver);
    EXPECT_EQ(graphresult(), grInvalidDriver);
    EXPECT_STREQ(grapherrormsg(grInvalidDriver),
                 "cannot open a window: hzplot was built without the window device (no SDL2)");
    EXPECT_EQ(graph_framebuffer().pixels, nullptr);

    graph_set_source("data/line12.hor");
    open_device("auto");
    EXPECT_STREQ(graph_output_path(), "line12.png");
    ASSERT_EQ(graph_complete().message, "");
    EXPECT_TRUE(std::filesystem::exists("line12.png"));
}

}  // namespace
