// The null device through the built program: the same listing, messages and
// status as a device that draws, and no file left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace {

// n points of one horizon on a plot 10 wide and 4 s deep, then tail.
std::string many_points(int n, const std::string& tail) {
    std::string text = "2 0.5\n8 10 0 4\n1 0 0\n";
    for (int i = 0; i < n; ++i)
        text +=
            "0 " + std::to_string(i % 1000 / 100.0) + " " + std::to_string(1 + i % 7 / 4.0) + "\n";
    return text + tail;
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    return names;
}

TEST(null_device, says_what_a_device_that_draws_says_and_writes_nothing) {
    struct row {
        const char* what;
        std::string file;
        std::vector<std::string> args;
    };
    const row rows[] = {
        {"two representations and the clamp's note",
         read_file(std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor"),
         {"-u", "-m"}},
        {"a depth scale beyond the integers stops the plot",
         "2 0.5\n1e-30 10 0 4\n1 0 0\n0 1 1\n0 2 1.5\n-1 0 0\n",
         {"-u"}},
        {"a position of moderate size whose pixel is beyond the integers",
         "2 0.5\n8 0.0064 0 4\n1 0 0\n0 0.001 1\n0 1e14 1.5\n-1 0 0\n",
         {"-u"}},
        {"the same stop far into a file read on threads, drawn by them",
         many_points(3000, "0 1e30 2\n") + many_points(500, "-1 0 0\n"),
         {"-t"}},
        {"data that break off", "2 0.5\n8 10 0 4\n1 0 0\n0 1 1\n0 2", {"-m"}},
        {"the report figure", many_points(50, "-1 0 0\n"), {"-u", "-m", "--figure=report"}},
    };
    for (const row& w : rows) {
        run_result runs[2];
        const char* devices[] = {"--device=png:ref.png", "--device=null"};
        std::string dir;
        for (int i = 0; i < 2; ++i) {
            dir = make_temp_dir();
            write_file(dir + "/h.hor", w.file);
            std::vector<std::string> args = {"h.hor", "--listing=-", "--no-wait", devices[i]};
            args.insert(args.end(), w.args.begin(), w.args.end());
            runs[i] = run_hzplot(
                args,
                {.env = {{"HZPLOT_THREADS", "4"}, {"HZPLOT_BLOCK_SIZE", "256"}}, .directory = dir});
        }
        std::string said = runs[0].err;
        const std::string written = "hzplot: plot written to ref.png\n";
        if (const size_t at = said.find(written); at != std::string::npos)
            said.erase(at, written.size());
        EXPECT_TRUE(runs[1].out == runs[0].out) << w.what << ": listings of " << runs[1].out.size()
                                                << " and " << runs[0].out.size() << " bytes differ";
        EXPECT_EQ(runs[1].err, said) << w.what;
        EXPECT_EQ(runs[1].status, runs[0].status) << w.what;
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"h.hor"}) << w.what;
    }
}

}  // namespace
