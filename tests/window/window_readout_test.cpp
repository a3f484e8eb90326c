// What the window offers beyond the picture: the data coordinates under the
// pointer in its title, and the s key that saves the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "tests/gfx/full_disk.h"
#include "tests/run_binary.h"
#include "tests/window/window_run.h"
#include "tests/window/x_session.h"

namespace {

using std::chrono::steady_clock;

const std::string title = "hzplot - line12.hor";

// Waits up to five seconds for condition; whether it came true.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string window_name(const std::string& display, const std::string& id) {
    std::string name = run_tool({"xdotool", "getwindowname", id}, display).value_or("");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

TEST(window_readout, the_title_shows_the_data_coordinates_under_the_pointer) {
    // line12.hor spans x 0 to 10, depth 0 to 6 and time 0 to 4 on 640 by 480
    // pixels: 63.9 pixels per x unit, 79.83 per depth unit, 119.75 per time
    // unit, so two decimals for x and depth and three for time tell
    // neighbouring pixels apart. Column c is x = c / 63.9, row r is depth
    // r / 79.83 and time r / 119.75.
    const struct {
        std::vector<std::string> args;
        int column, row;
        const char* readout;
    } cases[] = {
        {{"line12.hor", "-u", "-t"}, 320, 240, "x 5.01  z 3.01  t 2.004"},
        {{"line12.hor", "-t"}, 639, 479, "x 10.00  t 4.000"},
        {{"line12.hor", "-m"}, 0, 0, "x 0.00  z 0.00"},
        {{"line12.hor", "-m"}, 100, 31, "x 1.56  z 0.39"},
    };
    x_server server(800, 600);  // the window at scale 1, centred at (80, 60)
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    const std::string directory = directory_with_example();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readout);
        child_process run(hzplot_command(c.args), window_environment(server.display()), directory);
        const std::optional<std::string> id = find_window(server.display(), run, title);
        ASSERT_TRUE(id) << run.err();
        ASSERT_TRUE(run_tool({"xdotool", "mousemove", "--window", *id, std::to_string(c.column),
                              std::to_string(c.row)},
                             server.display()));
        const std::string expected = title + "   " + c.readout;
        EXPECT_TRUE(eventually([&] { return window_name(server.display(), *id) == expected; }))
            << "title \"" << window_name(server.display(), *id) << "\", not \"" << expected << "\"";
        // Off the window, the title is the plain one again.
        ASSERT_TRUE(run_tool({"xdotool", "mousemove", "5", "5"}, server.display()));
        EXPECT_TRUE(eventually([&] { return window_name(server.display(), *id) == title; }))
            << window_name(server.display(), *id);
        run.write_input("\n");
        EXPECT_EQ(run.wait_for_exit(10), 0);
        EXPECT_EQ(run.err(), "");
    }
}

TEST(window_readout, s_saves_the_picture_where_auto_would_unless_a_kept_file_is_there) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* input;       // to the prompt
        std::string note;        // on the error stream
        const char* kept;        // what line12.png must hold at the end, or nullptr: the picture
        bool full_disk = false;  // the directory is on a full disk
    } cases[] = {
        {"saved", {"line12.hor", "-m"}, "", "hzplot: plot written to line12.png\n", nullptr},
        {"the horizon file is line12.png",
         {"line12.png", "-m"},
         "",
         "hzplot: the image \"line12.png\" would overwrite the horizon file \"line12.png\"; the "
         "picture was not saved\n",
         "line12.hor"},
        {"the listing is line12.png",
         {"line12.hor", "-m", "-o"},
         "line12.png\n",
         "hzplot: the image \"line12.png\" would overwrite the listing \"line12.png\"; the "
         "picture was not saved\n",
         "reference.lst"},
        {"the disk is full",
         {"line12.hor", "-m"},
         "",
         "hzplot: cannot write the image \"line12.png\": No space left on device; the picture was "
         "not saved\n",
         "line12.hor",
         true},
    };
    x_server server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string directory;
        if (c.full_disk) {
            std::string why_not;
            directory = mount_small_disk(256 * 1024, why_not);
            if (directory.empty()) {
                std::cout << "[ SKIPPED  ] " << c.what << ": " << why_not << "\n";
                continue;
            }
            write_file(directory + "/line12.hor",
                       read_file(std::string(HZPLOT_SOURCE_DIR) + "/examples/line12.hor"));
        } else {
            directory = directory_with_example();
        }
        write_file(directory + "/line12.png", read_file(directory + "/line12.hor"));
        const run_result reference =
            run_hzplot({"line12.hor", "-m", "-o"}, {.input = "reference.lst\n",
                                                    .env = {{"HZPLOT_DEVICE", "png:reference.png"}},
                                                    .directory = directory});
        ASSERT_EQ(reference.status, 0) << reference.err;
        if (c.kept == nullptr) unlink((directory + "/line12.png").c_str());
        if (c.full_disk) {
            ASSERT_TRUE(fill_disk(directory));
        }

        child_process run(hzplot_command(c.args), window_environment(server.display()), directory);
        run.write_input(c.input);
        const std::string name = "hzplot - " + c.args[0];
        const std::optional<std::string> id = find_window(server.display(), run, name);
        ASSERT_TRUE(id) << run.err();
        ASSERT_TRUE(run_tool({"xdotool", "key", "--window", *id, "s"}, server.display()));
        EXPECT_TRUE(eventually([&] { return run.err() == c.note; })) << run.err();
        run.write_input("\n");
        EXPECT_EQ(run.wait_for_exit(10), 0);

        if (c.kept != nullptr) {
            EXPECT_EQ(read_file(directory + "/line12.png"), read_file(directory + "/" + c.kept));
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory),
                                    std::filesystem::directory_iterator()),
                      c.full_disk ? 5 : 4)
                << "a temporary file was left behind";
        } else {
            EXPECT_EQ(image_difference(read_png_rgb(directory + "/line12.png"),
                                       read_png_rgb(directory + "/reference.png")),
                      "");
        }
        if (c.full_disk) unmount_small_disk(directory);
    }
}

}  // namespace
