// The window device through the built program on a private X server: what
// the window shows, what ends the final wait, and what happens where no
// window can open.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/run_binary.h"
#include "tests/window/window_run.h"
#include "tests/window/x_session.h"

namespace {

using std::chrono::steady_clock;

const std::string title = "hzplot - line12.hor";
const std::vector<std::string> plot_args = {"line12.hor", "-m", "-u"};

// What the PNG device makes of the same run.
rgb_image reference_picture(const std::string& directory) {
    const run_result made = run_hzplot(
        plot_args, {.env = {{"HZPLOT_DEVICE", "png:reference.png"}}, .directory = directory});
    EXPECT_EQ(made.status, 0) << made.err;
    return read_png_rgb(directory + "/reference.png");
}

// picture magnified by scale at (left, top) in a black window of the given size.
rgb_image placed(const rgb_image& picture, int scale, int left, int top, int width, int height) {
    rgb_image window{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < picture.height * scale; ++y) {
        for (int x = 0; x < picture.width * scale; ++x) {
            window.pixels[static_cast<size_t>(top + y) * width + left + x] =
                picture.at(x / scale, y / scale);
        }
    }
    return window;
}

struct view_case {
    const char* what;
    int screen_width, screen_height;  // of the X server
    int resize_width, resize_height;  // 0: the window keeps the size it opened with
    int window_width, window_height;  // the window then
    int scale, left, top;             // and where the picture is in it
};

TEST(window, shows_the_plot_pixel_for_pixel_at_a_whole_scale_between_black_bars) {
    const view_case cases[] = {
        {"scale 2 does not fit: 1", 800, 600, 0, 0, 640, 480, 1, 0, 0},
        {"scale 2 fits", 1400, 1000, 0, 0, 1280, 960, 2, 0, 0},
        {"resized to less than 2: scale 1, centred", 1400, 1000, 1001, 700, 1001, 700, 1, 180, 110},
        {"resized wider: scale 2, bars all round", 1400, 1000, 1330, 970, 1330, 970, 2, 25, 5},
    };
    const std::string directory = directory_with_example();
    const rgb_image reference = reference_picture(directory);
    ASSERT_EQ(reference.width, 640);
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        x_server server(c.screen_width, c.screen_height);
        if (server.display().empty()) GTEST_SKIP() << server.failure();
        child_process run(hzplot_command(plot_args), window_environment(server.display()),
                          directory);
        const std::optional<std::string> id = find_window(server.display(), run, title);
        ASSERT_TRUE(id) << "no window titled \"" << title << "\": " << run.err();
        if (c.resize_width != 0) {
            ASSERT_TRUE(run_tool({"xdotool", "windowsize", *id, std::to_string(c.resize_width),
                                  std::to_string(c.resize_height)},
                                 server.display()));
        }
        const rgb_image expected =
            placed(reference, c.scale, c.left, c.top, c.window_width, c.window_height);
        // The window may still be drawing, or redrawing after the resize.
        std::string difference;
        const auto deadline = steady_clock::now() + std::chrono::seconds(10);
        do {
            difference = image_difference(photograph_window(server.display(), *id), expected);
            if (difference.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (steady_clock::now() < deadline);
        EXPECT_EQ(difference, "");

        run.write_input("\n");
        EXPECT_EQ(run.wait_for_exit(10), 0);
        EXPECT_EQ(run.err(), "");
    }
}

struct ending_case {
    const char* what;
    std::function<bool(child_process&, const std::string& display, const std::string& id)> act;
};

// Presses key in the window; with release, lets go of it too. A key that ends
// the run is not released: the window may be gone by then.
bool press(const std::string& key, const std::string& display, const std::string& id,
           bool release = false) {
    return run_tool({"xdotool", release ? "key" : "keydown", "--window", id, key}, display)
        .has_value();
}

TEST(window, the_final_wait_ends_on_each_of_its_events) {
    const ending_case cases[] = {
        {"a line on standard input",
         [](child_process& run, const std::string&, const std::string&) {
             run.write_input("\n");
             return true;
         }},
        {"the end of standard input",
         [](child_process& run, const std::string&, const std::string&) {
             run.close_input();
             return true;
         }},
        {"Enter in the window", [](child_process&, const std::string& display,
                                   const std::string& id) { return press("Return", display, id); }},
        {"Escape in the window",
         [](child_process&, const std::string& display, const std::string& id) {
             return press("Escape", display, id);
         }},
        {"q in the window", [](child_process&, const std::string& display,
                               const std::string& id) { return press("q", display, id); }},
        {"the window closed",
         [](child_process&, const std::string& display, const std::string& id) {
             return ask_window_to_close(display, id);
         }},
    };
    const std::string directory = directory_with_example();
    for (const ending_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A server of its own: a key pressed and never let go would repeat
        // into the next case's window.
        x_server server(800, 600);
        if (server.display().empty()) GTEST_SKIP() << server.failure();
        child_process run(hzplot_command(plot_args), window_environment(server.display()),
                          directory);
        const std::optional<std::string> id = find_window(server.display(), run, title);
        ASSERT_TRUE(id) << run.err();
        // Another key, and time, leave it waiting.
        ASSERT_TRUE(press("a", server.display(), *id, true));
        EXPECT_FALSE(run.wait_for_exit(0.3)) << "ended before " << c.what;
        ASSERT_TRUE(c.act(run, server.display(), *id));
        EXPECT_EQ(run.wait_for_exit(10), 0);
        EXPECT_EQ(run.err(), "");
    }
}

TEST(window, the_final_wait_ends_at_once_on_input_that_is_already_there) {
    x_server server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    const std::string directory = directory_with_example();

    // The answer to the listing prompt and the final Enter come together, so
    // stdio reads both at the prompt; standard input stays open.
    child_process run(hzplot_command({"line12.hor", "-m", "-o"}),
                      window_environment(server.display()), directory);
    run.write_input("out.lst\n\n");
    EXPECT_EQ(run.wait_for_exit(10), 0) << "the Enter read ahead did not end the wait";
    EXPECT_EQ(run.err(), "");
    EXPECT_NE(read_file(directory + "/out.lst"), "");

    // No standard input at all: descriptor 0 is closed, and the window's own
    // connection must not be taken for it.
    const run_result closed = run_hzplot(plot_args, {.env = window_environment(server.display()),
                                                     .directory = directory,
                                                     .timeout_seconds = 10,
                                                     .close_input = true});
    EXPECT_FALSE(closed.timed_out);
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.err, "");
}

// Horizons enough that drawing them takes a good part of a second, so that the
// window is presented many times while the conversion runs.
std::string long_horizon_file() {
    std::ostringstream text;
    text << "2.0 0.5\n6 10 0 4\n";
    for (int horizon = 0; horizon < 10; ++horizon) {
        text << "1 0 0\n";
        for (int i = 0; i <= 20000; ++i) {
            const int wiggle = (i * 37 + horizon * 11) % 100;
            text << "0 " << i / 2000.0 << " " << 0.5 + horizon * 0.3 + wiggle / 1000.0 << "\n";
        }
    }
    text << "-1 0 0\n";
    return text.str();
}

TEST(window, a_long_run_in_the_window_completes_without_floating_point_errors) {
    x_server server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    const std::string directory = make_temp_dir();
    write_file(directory + "/long.hor", long_horizon_file());
    const run_result r =
        run_hzplot({"long.hor", "-m", "-t"}, {.input = "\n",
                                              .env = window_environment(server.display()),
                                              .directory = directory,
                                              .timeout_seconds = 60});
    // Each of its short wiggling segments is steeper than the classic migration takes.
    EXPECT_EQ(r.err, clamp_note(200000, 200000));
    EXPECT_EQ(r.status, 0);
}

TEST(window, auto_shows_the_window_where_there_is_a_display) {
    x_server server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    const std::string directory = directory_with_example();
    child_process run(hzplot_command(plot_args), window_environment(server.display(), ""),
                      directory);
    EXPECT_TRUE(find_window(server.display(), run, title)) << run.err();
    run.write_input("\n");
    EXPECT_EQ(run.wait_for_exit(10), 0);
    EXPECT_EQ(run.err(), "");  // no image file written, so nothing said of one
    EXPECT_FALSE(file_exists(directory + "/line12.png"));
}

TEST(window, where_no_window_opens_window_fails_and_auto_writes_the_image) {
    const char* no_server = ":65535";  // a display number no server here has
    const struct {
        const char* device;
        const char* display;
        std::string err;
        int status;
    } cases[] = {
        {"window", "",
         "initgraph error: cannot open a window: no display (neither DISPLAY nor "
         "WAYLAND_DISPLAY is set).\n",
         1},
        {"window", no_server,
         "initgraph error: cannot open a window: no X server accepts connections on display "
         ":65535.\n",
         1},
        {"auto", "", "hzplot: plot written to line12.png\n", 0},
        {"auto", no_server, "hzplot: plot written to line12.png\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " on \"" + c.display + "\"");
        const std::string directory = directory_with_example();
        const run_result r = run_hzplot(
            plot_args,
            {.env = {{"HZPLOT_DEVICE", c.device}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", ""}},
             .directory = directory});
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(file_exists(directory + "/line12.png"), c.status == 0);
    }
}

}  // namespace
