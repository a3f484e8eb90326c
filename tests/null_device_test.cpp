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
    // The first number runs from 0 to 9.99 and starts again every 1000 points; the second steps
    // from 1 to 2.5 by quarters. Point 1234 becomes "0 2.340000 1.500000". Each of these lines is
    // 20 bytes long, so 3000 points make 60,000 bytes.
    for (int i = 0; i < n; ++i)
        text +=
            "0 " + std::to_string(i % 1000 / 100.0) + " " + std::to_string(1 + i % 7 / 4.0) + "\n";
    // Nothing here closes the data: the tail decides how they end, so a caller that wants a
    // regular end has to pass "-1 0 0\n" itself.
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
    // The fourth row joins two texts, so its stopping line comes after 3000 points and is followed
    // by a second set of header lines and 500 more points.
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
        // The order matters: runs[0] is the reference that draws, and the null device comes last
        // so that dir, reassigned on each pass, still names its directory when the files are
        // listed below.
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
        // The null device has no plot to report, so this line is taken out of the reference,
        // newline included, before the two texts are compared. If the reference lacks it, nothing
        // is erased.
        if (const size_t at = said.find(written); at != std::string::npos)
            said.erase(at, written.size());
        // EXPECT_TRUE keeps a failure down to two sizes, where EXPECT_EQ would print both
        // listings.
        EXPECT_TRUE(runs[1].out == runs[0].out) << w.what << ": listings of " << runs[1].out.size()
                                                << " and " << runs[0].out.size() << " bytes differ";
        EXPECT_EQ(runs[1].err, said) << w.what;
        EXPECT_EQ(runs[1].status, runs[0].status) << w.what;
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"h.hor"}) << w.what;
    }
}

// The old listing is emptied while the reading starts, on a thread of its
// own: every ending of the run leaves the new lines alone in the file, none of
// the old ones, however long the old listing was.
TEST(null_device, a_listing_over_a_longer_one_holds_only_the_new_lines) {
    const struct {
        const char* what;
        std::string file;
    } rows[] = {
        {"the data's end", many_points(3000, "-1 0 0\n")},
        {"a floating-point stop on the threads", many_points(3000, "0 1e30 2\n")},
        {"data that break off", many_points(3000, "0 2")},
    };
    // 4 MiB, far more than the 60 kB or so of input, so that leftovers show up as x in the file.
    const std::string old_listing(4 << 20, 'x');
    for (const auto& w : rows) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/h.hor", w.file);
        const run_options on_threads{.env = {{"HZPLOT_THREADS", "4"}, {"HZPLOT_BLOCK_SIZE", "256"}},
                                     .directory = dir};
        // The reference goes to standard output, with the same threads and block size, so the old
        // file has no part in it.
        const run_result listed =
            run_hzplot({"h.hor", "--listing=-", "--no-wait", "--device=null", "-u"}, on_threads);
        write_file(dir + "/old.lst", old_listing);
        run_options typed = on_threads;
        // With -o the run reads the listing's name from standard input; the relative name is
        // looked up in the run's directory.
        typed.input = "old.lst\n";
        const run_result run =
            run_hzplot({"--no-wait", "--device=null", "h.hor", "-u", "-o"}, typed);
        EXPECT_EQ(run.status, listed.status) << w.what;
        const std::string written = read_file(dir + "/old.lst");
        EXPECT_TRUE(written == listed.out)
            << w.what << ": " << written.size() << " bytes against " << listed.out.size();
    }
}

}  // namespace
