// Shared by the gfx tests: a fixture that opens the memory device and helpers
// that read pixels back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "gfx/graphics.h"

using pixel = std::pair<int64_t, int64_t>;  // (x, y)

class graphics_test : public ::testing::Test {
   protected:
    void SetUp() override {
        setenv("HZPLOT_DEVICE", "memory", 1);
        unsetenv("HZPLOT_SCREEN");
        unsetenv("HZPLOT_PALETTE");
        // No display: "auto" means the image file here, whatever the desktop.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        closegraph();
        unsetenv("HZPLOT_SCREEN");
        unsetenv("HZPLOT_PALETTE");
        setenv("HZPLOT_DEVICE", "memory", 1);
    }

    // initgraph on a width by height screen; fails the test unless it worked.
    static void open_screen(int width, int height) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        setenv("HZPLOT_SCREEN", size.c_str(), 1);
        int16_t driver = 0;
        int16_t mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
};

// Runs each test in a fresh empty directory.
class image_test : public graphics_test {
   protected:
    void SetUp() override {
        graphics_test::SetUp();
        old_directory = std::filesystem::current_path();
        char name[] = "/tmp/hz_gfx_test_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory = name;
        std::filesystem::current_path(directory);
    }
    void TearDown() override {
        graphics_test::TearDown();
        graph_set_source(nullptr);
        std::filesystem::current_path(old_directory);
        std::filesystem::remove_all(directory);
    }

    // initgraph with HZPLOT_DEVICE set to device (nullptr: unset).
    static void open_device(const char* device, const char* screen = "33x7") {
        if (device != nullptr) {
            setenv("HZPLOT_DEVICE", device, 1);
        } else {
            unsetenv("HZPLOT_DEVICE");
        }
        setenv("HZPLOT_SCREEN", screen, 1);
        int16_t driver = 0;
        int16_t mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }

    std::filesystem::path old_directory;
    std::filesystem::path directory;
};

// Every pixel that is not colour 0.
inline std::set<pixel> lit_pixels() {
    const framebuffer fb = graph_framebuffer();
    std::set<pixel> lit;
    for (int y = 0; y < fb.height; ++y) {
        for (int x = 0; x < fb.width; ++x) {
            if (fb.at(x, y) != 0) lit.insert({x, y});
        }
    }
    return lit;
}

// The picture that draw makes on a width by height screen, next to the one it
// makes when everything is shifted by (shift_x, shift_y) on a screen large
// enough to hold it all, cut back to the small screen's window: clipping must
// not change the pixels inside the window. draw gets the shift to add.
inline void expect_clipped_matches_unclipped(int width, int height, int64_t shift_x,
                                             int64_t shift_y, int big_width, int big_height,
                                             const std::function<void(int64_t, int64_t)>& draw) {
    auto open = [](int w, int h) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        setenv("HZPLOT_SCREEN", size.c_str(), 1);
        int16_t driver = 0;
        int16_t mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    };
    open(big_width, big_height);
    draw(shift_x, shift_y);
    std::vector<uint8_t> expected;
    const framebuffer big = graph_framebuffer();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            expected.push_back(
                big.at(static_cast<int>(x + shift_x), static_cast<int>(y + shift_y)));
        }
    }
    open(width, height);
    draw(0, 0);
    const framebuffer small = graph_framebuffer();
    std::vector<uint8_t> actual(small.pixels, small.pixels + width * height);
    EXPECT_EQ(actual, expected);
}
