// Files a run must never write over: the listing may not be the horizon file,
// and the image neither of them, however the name is spelt or linked. Each
// refusal ends the run with status 1 before anything is overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_binary.h"

namespace {

// One case: the files set up before the run, the names the run is given, and the exact error
// expected. The horizon file has two names because one case creates h.hor but passes the link
// x.png, and the collision then arises from the name passed.
struct collision_case {
    const char* what;
    const char* horizon;   // the horizon file written into the directory
    const char* argument;  // the horizon file named on the command line
    std::vector<std::pair<const char*, const char*>> links;  // symbolic link -> target
    const char* typed;   // the listing name typed at the prompt; nullptr: no listing
    const char* device;  // HZPLOT_DEVICE; "" is auto, which writes STEM.png without a display
    std::string err;
    friend void PrintTo(const collision_case& c, std::ostream* os) { *os << c.what; }
};

class collision : public testing::TestWithParam<collision_case> {};

// Collects each entry under its own name, so a symbolic link counts as itself and not as its
// target. The set makes comparisons independent of the order in which the directory is read.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Sets up the directory, predicts which names it will hold after the run, and compares. The
// horizon file must match byte for byte and a listing that is another file must be empty, so a
// refusal that came too late would show in the contents even with the right message.
TEST_P(collision, is_refused_and_every_file_is_kept) {
    const collision_case& c = GetParam();
    std::string dir = make_temp_dir();
    std::string data = read_file(std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor");
    write_file(dir + "/" + c.horizon, data);
    std::set<std::string> expected_names = {c.horizon};
    for (const auto& [link, target] : c.links) {
        // A relative target is resolved from the directory that holds the link, so plain names
        // suffice. symlink does not need its target to exist: in two cases out.lst is missing here
        // and comes into being only when the run opens its listing.
        ASSERT_EQ(symlink(target, (dir + "/" + link).c_str()), 0) << link;
        expected_names.insert(link);
    }
    std::vector<std::string> args = {c.argument, "-m"};
    if (c.typed != nullptr) {
        args.push_back("-o");
        // The listing's name is expected even after a refusal. filename() drops the directory
        // part, so "./h.hor" becomes "h.hor", which the set already holds and keeps only once.
        expected_names.insert(std::filesystem::path(c.typed).filename().string());
    }
    run_result r = run_hzplot(args, {.input = c.typed != nullptr ? std::string(c.typed) + "\n" : "",
                                     .env = {{"HZPLOT_DEVICE", c.device}},
                                     .directory = dir});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(read_file(dir + "/" + c.horizon), data) << c.what;
    // No image was written anywhere; a listing the run created holds nothing.
    EXPECT_EQ(names_in(dir), expected_names) << c.what;
    // equivalent() follows links and compares the files themselves, so "./h.hor" and a link.lst
    // that points at h.hor count as the horizon file. Those must keep their data, checked above,
    // and so are left out of the check for emptiness.
    if (c.typed != nullptr &&
        !std::filesystem::equivalent(dir + "/" + c.typed, dir + "/" + c.horizon)) {
        EXPECT_EQ(read_file(dir + "/" + c.typed), "") << c.what;
    }
}

// The cases take three pairs in turn: listing over horizon file, image over listing, image over
// horizon file. The first is refused with "Can't open", the other two with "initgraph error".
// Within a pair the same file is reached by its own name, by a link or, for one listing, by
// another spelling. Under auto the image takes its stem from the argument, so h.hor gives h.png,
// and an input named x.png collides with itself.
INSTANTIATE_TEST_SUITE_P(
    refusals, collision,
    testing::Values(
        collision_case{
            "the listing is the horizon file",
            "h.hor",
            "h.hor",
            {},
            "h.hor",
            "memory",
            "\nCan't open h.hor to write data\n"
            "hzplot: the listing \"h.hor\" would overwrite the horizon file \"h.hor\"\n"},
        collision_case{"the listing is a link to the horizon file",
                       "h.hor",
                       "h.hor",
                       {{"link.lst", "h.hor"}},
                       "link.lst",
                       "memory",
                       "\nCan't open link.lst to write data\nhzplot: the listing \"link.lst\" "
                       "would overwrite the horizon file \"h.hor\"\n"},
        collision_case{
            "the listing is the horizon file by another spelling",
            "h.hor",
            "h.hor",
            {},
            "./h.hor",
            "memory",
            "\nCan't open ./h.hor to write data\n"
            "hzplot: the listing \"./h.hor\" would overwrite the horizon file \"h.hor\"\n"},
        collision_case{"auto's image STEM.png is the listing",
                       "h.hor",
                       "h.hor",
                       {},
                       "h.png",
                       "",
                       "initgraph error: the image \"h.png\" would overwrite the listing "
                       "\"h.png\".\n"},
        collision_case{"auto's image STEM.png is a link to the listing",
                       "h.hor",
                       "h.hor",
                       {{"h.png", "out.lst"}},
                       "out.lst",
                       "",
                       "initgraph error: the image \"h.png\" would overwrite the listing "
                       "\"out.lst\".\n"},
        collision_case{"png:PATH is the listing",
                       "h.hor",
                       "h.hor",
                       {},
                       "same.out",
                       "png:same.out",
                       "initgraph error: the image \"same.out\" would overwrite the listing "
                       "\"same.out\".\n"},
        collision_case{"png:PATH is a link to the listing",
                       "h.hor",
                       "h.hor",
                       {{"link.png", "out.lst"}},
                       "out.lst",
                       "png:link.png",
                       "initgraph error: the image \"link.png\" would overwrite the listing "
                       "\"out.lst\".\n"},
        collision_case{"an input named x.png: auto's image is the horizon file",
                       "x.png",
                       "x.png",
                       {},
                       nullptr,
                       "",
                       "initgraph error: the image \"x.png\" would overwrite the horizon file "
                       "\"x.png\".\n"},
        collision_case{"an input x.png that links to the horizon file, under auto",
                       "h.hor",
                       "x.png",
                       {{"x.png", "h.hor"}},
                       nullptr,
                       "",
                       "initgraph error: the image \"x.png\" would overwrite the horizon file "
                       "\"x.png\".\n"},
        collision_case{"png:PATH is the horizon file",
                       "h.hor",
                       "h.hor",
                       {},
                       nullptr,
                       "png:h.hor",
                       "initgraph error: the image \"h.hor\" would overwrite the horizon file "
                       "\"h.hor\".\n"},
        collision_case{"png:PATH is a link to the horizon file",
                       "h.hor",
                       "h.hor",
                       {{"link.png", "h.hor"}},
                       nullptr,
                       "png:link.png",
                       "initgraph error: the image \"link.png\" would overwrite the horizon file "
                       "\"h.hor\".\n"}));

// Whether some process holds the file at path locked, as a run holds its
// listing: read from /proc/locks, since trying the lock would take it for a
// moment, and a run starting then would find its listing locked.
bool locked(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    std::istringstream locks(read_file("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        // A line of /proc/locks reads like "1: FLOCK ADVISORY WRITE 708 00:13:4321 0 EOF", where
        // the sixth field is major:minor:inode. An entry for a process that still waits has "->"
        // before the kind, which shifts the fields, so only held locks match.
        fields >> number >> kind >> mode >> access >> pid >> file;
        // Locks taken with flock() are of this kind; those taken with fcntl() are listed as POSIX.
        // The text after the last colon is the inode, 4321 in the line above.
        if (kind == "FLOCK" && file.substr(file.rfind(':') + 1) == std::to_string(info.st_ino))
            return true;
    }
    return false;
}

// Two runs started one after the other with the same listing: the second is
// refused before it writes anything, and the first, still reading its horizon
// file (a FIFO the test feeds), completes its listing unharmed, by a link too.
TEST(collision, a_listing_another_run_writes_is_refused) {
    const std::string dir = make_temp_dir();
    const std::string data =
        read_file(std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor");
    write_file(dir + "/plain.hor", data);
    const std::vector<std::string> second_args{"plain.hor", "-m", "-o"};
    ASSERT_EQ(run_hzplot(second_args, {.input = "whole.lst\n", .directory = dir}).status, 0);
    const std::string whole = read_file(dir + "/whole.lst");
    ASSERT_EQ(mkfifo((dir + "/h.hor").c_str(), 0600), 0);
    ASSERT_EQ(symlink("out.lst", (dir + "/link.lst").c_str()), 0);

    for (const char* second_name : {"out.lst", "link.lst"}) {
        run_result second;
        bool seen_locked = false, fed = false;
        auto start_second = [&](pid_t) {
            // Opening a FIFO for writing blocks until a reader opens it, so this returns only once
            // the first run has opened its horizon file.
            const int fd = open((dir + "/h.hor").c_str(), O_WRONLY);  // the first run's input
            if (fd < 0) return;
            // Only half is sent and the descriptor stays open, so the first run cannot reach the
            // end of its data and is still at work, with its listing held, while the second run
            // starts.
            const size_t half = data.size() / 2;
            fed = write(fd, data.data(), half) == static_cast<ssize_t>(half);
            // Waits up to about two seconds, in steps of a millisecond, for the lock to appear.
            // Starting the second run sooner could let it take the listing first and turn the
            // roles round.
            for (int i = 0; i < 2000 && !seen_locked; ++i) {
                seen_locked = locked(dir + "/out.lst");
                if (!seen_locked) usleep(1000);
            }
            second = run_hzplot(second_args,
                                {.input = std::string(second_name) + "\n", .directory = dir});
            // The rest goes out only after the second run has ended; closing the descriptor then
            // gives the first run its end of file.
            fed = fed && write(fd, data.data() + half, data.size() - half) ==
                             static_cast<ssize_t>(data.size() - half);
            close(fd);
        };
        const run_result first =
            run_hzplot({"h.hor", "-m", "-o"},
                       {.input = "out.lst\n", .directory = dir, .while_running = start_second});
        // Unless the first run was seen to hold the lock and was sent all its data, neither the
        // refusal nor the listing below would prove anything, so the test stops here.
        ASSERT_TRUE(fed && seen_locked) << second_name;
        EXPECT_EQ(second.status, 1) << second_name;
        EXPECT_EQ(second.err, std::string("\nCan't open ") + second_name +
                                  " to write data\nhzplot: the listing \"" + second_name +
                                  "\" is being written by another run: wait for it to end, or "
                                  "give another name\n");
        EXPECT_EQ(first.status, 0) << first.err;
        // Equality with the undisturbed run's listing shows that the second run neither emptied
        // the file nor added to it.
        EXPECT_EQ(read_file(dir + "/out.lst"), whole) << second_name;
    }
}

}  // namespace
