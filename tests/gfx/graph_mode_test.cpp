// initgraph and its environment, graphresult, grapherrormsg, closegraph.
#include <string>

#include "gfx_test_support.h"

namespace {

// Checks how opening and closing the graphics system sets its state, and how failures are
// reported. Each test sets environment variables, runs initgraph and compares the result code, the
// framebuffer and the message text. The variables are read again at each initgraph, so a test can
// loop over values without closing in between. This helper returns the code through graphresult,
// which also clears it, so a test that needs the code twice must keep it. The message text can
// still be asked for afterwards by passing the code to grapherrormsg.
int16_t try_initgraph() {
    int16_t driver = 0;
    int16_t mode = 0;
    initgraph(&driver, &mode, "");
    return graphresult();
}

TEST_F(graphics_test, initgraph_gives_a_fresh_default_state) {
    int16_t driver = 0;
    int16_t mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
    EXPECT_EQ(graphresult(), grOk);

    // Dirty every part of the state, then start again.
    setcolor(4);
    // Corner to corner, this also leaves lit pixels behind, so the empty set expected below shows
    // that the second initgraph clears the screen.
    line(0, 0, 639, 479);
    moveto(100, 100);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);

    const framebuffer fb = graph_framebuffer();
    ASSERT_EQ(fb.width, 640);
    ASSERT_EQ(fb.height, 480);
    EXPECT_EQ(lit_pixels(), std::set<pixel>{});

    viewporttype view{};
    getviewsettings(&view);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.right, 639);
    EXPECT_EQ(view.bottom, 479);
    EXPECT_EQ(view.clip, 1);

    // Colour 15 and position (0, 0): lineto draws from the origin in white.
    lineto(2, 0);
    // Both ends are drawn, so a step from x 0 to x 2 lights three pixels.
    EXPECT_EQ(lit_pixels(), (std::set<pixel>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(graph_framebuffer().at(1, 0), 15);
}

TEST_F(graphics_test, graphresult_resets_to_ok) {
    setenv("HZPLOT_DEVICE", "no-such-device", 1);
    EXPECT_EQ(try_initgraph(), grFileNotFound);
    EXPECT_EQ(graphresult(), grOk);
}

// Both limits, 1 and 16384, are tried on either side, and leading zeros are accepted: 0800x0600
// opens as 800 by 600. The viewport's right and bottom are inclusive, so a 1x1 screen has both at
// 0.
TEST_F(graphics_test, accepts_screen_sizes_in_range) {
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"320x200", {320, 200}}, {"640x480", {640, 480}}, {"1x1", {1, 1}},
        {"16384x1", {16384, 1}}, {"1x16384", {1, 16384}}, {"0800x0600", {800, 600}},
    };
    for (const auto& [text, size] : cases) {
        SCOPED_TRACE(text);
        setenv("HZPLOT_SCREEN", text, 1);
        ASSERT_EQ(try_initgraph(), grOk);
        const framebuffer fb = graph_framebuffer();
        EXPECT_EQ(fb.width, size.first);
        EXPECT_EQ(fb.height, size.second);
        viewporttype view{};
        getviewsettings(&view);
        EXPECT_EQ(view.right, size.first - 1);
        EXPECT_EQ(view.bottom, size.second - 1);
    }
}

// The whole text must match, with no sign, blank or trailing part. The last value's height is 2^64
// + 1, which would wrap round to a valid 1 in unchecked 64-bit arithmetic.
TEST_F(graphics_test, rejects_bad_screen_sizes_naming_the_value) {
    const char* cases[] = {
        "abc",
        "",
        "640",
        "640x",
        "x480",
        "0x480",
        "640x0",
        "16385x10",
        "10x16385",
        "640x480 ",
        " 640x480",
        "+640x480",
        "640X480",
        "-1x5",
        "640x480x3",
        "640*480",
        "6 40x480",
        "640x-480",
        "99999999999999999999x1",
        "1x18446744073709551617",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        setenv("HZPLOT_SCREEN", text, 1);
        EXPECT_EQ(try_initgraph(), grInvalidMode);
        EXPECT_EQ(graph_framebuffer().pixels, nullptr);
        EXPECT_EQ(std::string(grapherrormsg(grInvalidMode)),
                  "Invalid screen size \"" + std::string(text) +
                      "\" in HZPLOT_SCREEN (expected WIDTHxHEIGHT, each 1 to 16384, such as "
                      "640x480)");
    }
}

TEST_F(graphics_test, palette_is_screen_or_paper_and_anything_else_fails_naming_it) {
    for (const char* name : {"screen", "paper"}) {
        setenv("HZPLOT_PALETTE", name, 1);
        EXPECT_EQ(try_initgraph(), grOk) << name;
    }
    // The loop above leaves a screen open, so the first bad name also shows that a failing
    // initgraph leaves no framebuffer from the earlier one.
    for (const char* name : {"", "Paper", "print", "screen "}) {
        SCOPED_TRACE(name);
        setenv("HZPLOT_PALETTE", name, 1);
        EXPECT_EQ(try_initgraph(), grInvalidMode);
        EXPECT_EQ(graph_framebuffer().pixels, nullptr);
        EXPECT_EQ(std::string(grapherrormsg(grInvalidMode)),
                  "Invalid palette \"" + std::string(name) +
                      "\" in HZPLOT_PALETTE (expected screen or paper)");
    }
}

TEST_F(graphics_test, unknown_device_is_named_in_the_message) {
    const char* cases[] = {"window9", "png:", "PNG:x.png", "", "memory ", "autox"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        setenv("HZPLOT_DEVICE", name, 1);
        int16_t driver = 0;
        int16_t mode = 0;
        initgraph(&driver, &mode, "");
        // The error code comes back through the driver argument as well as through graphresult.
        EXPECT_EQ(driver, grFileNotFound);
        EXPECT_EQ(graphresult(), grFileNotFound);
        EXPECT_EQ(std::string(grapherrormsg(grFileNotFound)),
                  "Device driver file not found (" + std::string(name) + ")");
    }
}

TEST_F(graphics_test, device_none_is_not_detected) {
    setenv("HZPLOT_DEVICE", "none", 1);
    int16_t driver = 0;
    int16_t mode = 0;
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, grNotDetected);
    EXPECT_EQ(try_initgraph(), grNotDetected);

    setenv("HZPLOT_DEVICE", "memory", 1);
    // driver still holds grNotDetected from the first call, so VGA here must come from this
    // detection.
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
}

// After a successful initgraph, grInvalidMode has its general text rather than one naming a bad
// value. A code outside the table is printed as a number.
TEST_F(graphics_test, error_texts_for_every_code) {
    setenv("HZPLOT_DEVICE", "memory", 1);
    ASSERT_EQ(try_initgraph(), grOk);
    const std::pair<int16_t, const char*> cases[] = {
        {grOk, "No error"},
        {grNoInitGraph, "Graphics not initialized (use 'initgraph')"},
        {grNotDetected, "Graphics hardware not detected"},
        {grInvalidDriver, "Invalid device driver file (memory)"},
        {grNoLoadMem, "Not enough memory to load driver"},
        {grInvalidMode, "Invalid graphics mode for selected driver"},
        {grError, "Graphics error"},
        {grInvalidVersion, "Invalid File Version Number"},
        {-7, "Graphics error (-7)"},
        {12345, "Graphics error (12345)"},
    };
    for (const auto& [code, text] : cases) EXPECT_STREQ(grapherrormsg(code), text) << code;
}

TEST_F(graphics_test, error_text_survives_later_calls_until_initgraph) {
    setenv("HZPLOT_DEVICE", "bogus", 1);
    ASSERT_EQ(try_initgraph(), grFileNotFound);
    const char* text = grapherrormsg(grFileNotFound);
    grapherrormsg(grOk);
    // An unknown code needs a text built with its number, which must not overwrite the one that
    // the earlier pointer refers to.
    grapherrormsg(-99);
    EXPECT_STREQ(text, "Device driver file not found (bogus)");
}

TEST_F(graphics_test, closegraph_is_safe_when_closed_and_releases_the_framebuffer) {
    closegraph();
    ASSERT_EQ(try_initgraph(), grOk);
    closegraph();
    closegraph();
    EXPECT_EQ(graph_framebuffer().pixels, nullptr);
    EXPECT_EQ(graph_framebuffer().width, 0);
    // Drawing while closed does nothing.
    line(0, 0, 10, 10);
    outtextxy(0, 0, "A");
    lineto(5, 5);
    outtext("B");
    EXPECT_EQ(graph_complete().message, "graphics not initialized");
}

// Negative colours wrap upwards: -1 gives 15, where the C++ remainder -1 % 16 would be -1.
TEST_F(graphics_test, colours_are_taken_modulo_16) {
    open_screen(4, 1);
    const std::pair<int16_t, uint8_t> cases[] = {{3, 3}, {16, 0}, {17, 1}, {-1, 15}, {-16, 0}};
    for (const auto& [given, drawn] : cases) {
        setcolor(given);
        // The same pixel is reused, so 16 after 3 shows that colour 0 is really drawn over what
        // was there.
        line(0, 0, 0, 0);
        EXPECT_EQ(graph_framebuffer().at(0, 0), drawn) << given;
    }
}

}  // namespace
