// Every image file is written under a temporary name, made when the device
// opens, and renamed once whole: a write that fails midway leaves the old file
// as it was, a hard link to the old file keeps its bytes, the new file keeps
// the old one's permission bits, and a path that cannot be written fails
// initgraph.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "gfx_test_support.h"
#include "tests/gfx/full_disk.h"
#include "tests/run_binary.h"

namespace {

const char* const file_devices[] = {"png", "pdf", "svg", "eps"};

// More than the file-size limit below, so that writing it in place would cut it.
const std::string old_picture(4000, 'o');

void draw_something() {
    for (int16_t c = 1; c < 16; ++c) {
        setcolor(c);
        line(0, c, 40, 30 - c);
        outtextxy(2, 2 * c, "Az");
    }
}

TEST_F(image_test, a_write_cut_short_leaves_the_old_file_whole) {
    const struct {
        const char* kind;
        const char* reason;
    } cases[] = {
        {"png", "File too large"},
        {"pdf", "File too large"},
        {"svg", "File too large"},
        // cairo's PostScript surface meets the limit first, in a file of its own.
        {"eps", "error while writing to output"},
    };
    for (const auto& [kind, reason] : cases) {
        SCOPED_TRACE(kind);
        const std::string name = std::string("old.") + kind;
        write_file(name, old_picture);
        open_device((std::string(kind) + ":" + name).c_str(), "41x31");
        draw_something();
        // In a child: the limit makes every write beyond 64 bytes fail with EFBIG.
        const auto complete_under_limit = [] {
            const rlimit limit{64, 64};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
            const result written = graph_complete();
            std::fprintf(stderr, "%s\n", written.message.c_str());
            std::_Exit(written.ok() ? 1 : 0);
        };
        EXPECT_EXIT(complete_under_limit(), ::testing::ExitedWithCode(0),
                    "cannot write the image \"" + name + "\": " + reason);
        EXPECT_EQ(read_file(name), old_picture);
        // Nothing is left of the new file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                                std::filesystem::directory_iterator()),
                  1);
        closegraph();
        std::filesystem::remove(name);
    }
}

TEST_F(image_test, a_hard_link_to_the_old_file_keeps_the_old_bytes) {
    for (const char* kind : file_devices) {
        SCOPED_TRACE(kind);
        const std::string name = std::string("old.") + kind;
        write_file(name, old_picture);
        ASSERT_EQ(link(name.c_str(), "link"), 0);
        open_device((std::string(kind) + ":" + name).c_str(), "41x31");
        draw_something();
        ASSERT_EQ(graph_complete().message, "");
        EXPECT_EQ(read_file("link"), old_picture);
        const std::string written = read_file(name);
        EXPECT_NE(written, old_picture);
        EXPECT_GT(written.size(), 64u);
        closegraph();
        std::filesystem::remove(name);
        std::filesystem::remove("link");
    }
}

TEST_F(image_test, a_name_of_the_longest_length_is_written) {
    for (const char* kind : file_devices) {
        for (const size_t length : {244, 255}) {
            SCOPED_TRACE(std::string(kind) + ", " + std::to_string(length) + " bytes");
            const std::string name = std::string(length - 4, 'n') + "." + kind;
            open_device((std::string(kind) + ":" + name).c_str(), "41x31");
            draw_something();
            ASSERT_EQ(graph_complete().message, "");
            closegraph();
            EXPECT_GT(read_file(name).size(), 64u);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                                    std::filesystem::directory_iterator()),
                      1);
            std::filesystem::remove(name);
        }
    }
}

TEST_F(image_test, a_replaced_file_keeps_its_permission_bits) {
    for (const char* kind : file_devices) {
        for (const mode_t mode : {0600, 0664}) {
            SCOPED_TRACE(std::string(kind) + ", mode " + std::to_string(mode));
            const std::string name = std::string("old.") + kind;
            write_file(name, old_picture);
            ASSERT_EQ(chmod(name.c_str(), mode), 0);
            open_device((std::string(kind) + ":" + name).c_str(), "41x31");
            draw_something();
            ASSERT_EQ(graph_complete().message, "");
            closegraph();
            struct stat written;
            ASSERT_EQ(stat(name.c_str(), &written), 0);
            EXPECT_NE(read_file(name), old_picture);
            EXPECT_EQ(written.st_mode & 0777, mode);
            std::filesystem::remove(name);
        }
    }
}

// The user the program runs as where the tests run as root, so that a file
// of mode 444 is one the program may not write; nullptr where that user is
// missing or cannot be taken.
const passwd* unprivileged_user() {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return nullptr;
    const pid_t child = fork();
    if (child == 0) _exit(setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && status == 0 ? nobody : nullptr;
}

// A directory for runs of the program as a user without privileges, holding
// the example; ok() is false where no such user can be had.
class unprivileged_runs {
   public:
    unprivileged_runs() {
        const passwd* user = geteuid() == 0 ? unprivileged_user() : nullptr;
        if (geteuid() == 0 && user == nullptr) return;
        uid = user != nullptr ? user->pw_uid : geteuid();
        gid = user != nullptr ? user->pw_gid : getegid();
        directory = make_temp_dir();
        chmod(directory.c_str(), 0777);
        write_file(directory + "/line12.hor",
                   read_file(std::string(HZPLOT_SOURCE_DIR) + "/examples/line12.hor"));
    }
    bool ok() const { return !directory.empty(); }

    // hzplot line12.hor -m with the image at image (DEVICE:PATH).
    run_result run(const std::string& image) const {
        return run_hzplot({"line12.hor", "-m"},
                          {.env = {{"HZPLOT_DEVICE", image}},
                           .directory = directory,
                           .in_child = [uid = uid, gid = gid] {
                               if (setgroups(0, nullptr) != 0 && geteuid() == 0) _exit(99);
                               if (setgid(gid) != 0 || setuid(uid) != 0) _exit(99);
                           }});
    }

    // How many files the directory holds.
    long files() const {
        return std::distance(std::filesystem::directory_iterator(directory),
                             std::filesystem::directory_iterator());
    }

    std::string directory;

   private:
    uid_t uid = 0;
    gid_t gid = 0;
};

TEST(image_file, a_file_the_user_may_not_write_is_refused) {
    const unprivileged_runs runs;
    if (!runs.ok()) GTEST_SKIP() << "running as root, and the user nobody cannot be taken";
    for (const char* kind : file_devices) {
        SCOPED_TRACE(kind);
        const std::string name = std::string("old.") + kind;
        const std::string path = runs.directory + "/" + name;
        write_file(path, old_picture);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        const run_result r = runs.run(std::string(kind) + ":" + name);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write the image \"" + name + "\": Permission denied"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_file(path), old_picture);
        EXPECT_EQ(runs.files(), 2);
        std::filesystem::remove(path);
    }
}

// The program reads the horizons after initgraph: a failure there comes
// before any of the data.
TEST(image_file, an_image_that_cannot_be_made_fails_initgraph) {
    const unprivileged_runs runs;
    if (!runs.ok()) GTEST_SKIP() << "running as root, and the user nobody cannot be taken";
    ASSERT_EQ(mkdir((runs.directory + "/read-only").c_str(), 0555), 0);
    const struct {
        const char* directory;
        const char* reason;
    } cases[] = {
        {"missing", "No such file or directory"},
        {"read-only", "Permission denied"},
    };
    for (const char* kind : file_devices) {
        for (const auto& [directory, reason] : cases) {
            const std::string path = std::string(directory) + "/plot." + kind;
            SCOPED_TRACE(path);
            const run_result r = runs.run(std::string(kind) + ":" + path);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "initgraph error: cannot write the image \"" + path + "\": " + reason +
                                 ".\n");
            EXPECT_EQ(runs.files(), 2);
        }
    }
}

// Whether directory holds an image's temporary file.
bool holds_temporary(const std::string& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().filename().string().find(".partial-") != std::string::npos) return true;
    }
    return false;
}

TEST(image_file, a_signal_while_the_image_is_written_leaves_the_old_file_and_no_other) {
    const std::string directory = make_temp_dir();
    const std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/line12.hor";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A picture this large takes a tenth of a second and more to encode;
        // a run that a busy machine lets finish before the signal lands is
        // tried again.
        bool caught_writing = false;
        run_result r;
        for (int attempt = 0; attempt < 12 && !caught_writing; ++attempt) {
            ASSERT_FALSE(holds_temporary(directory)) << "a temporary left by the run before";
            write_file(directory + "/old.png", old_picture);
            bool signalled = false;
            r = run_hzplot(
                {example, "-m"},
                {.env = {{"HZPLOT_DEVICE", "png:old.png"}, {"HZPLOT_SCREEN", "8192x8192"}},
                 .directory = directory,
                 .while_running = [&](pid_t pid) {
                     const auto deadline =
                         std::chrono::steady_clock::now() + std::chrono::seconds(10);
                     while (!holds_temporary(directory) &&
                            std::chrono::steady_clock::now() < deadline)
                         usleep(500);
                     signalled = holds_temporary(directory) && kill(pid, signal) == 0;
                 }});
            caught_writing = signalled && read_file(directory + "/old.png") == old_picture;
        }
        ASSERT_TRUE(caught_writing) << "no signal landed while the image was written";
        EXPECT_EQ(r.signal, signal);
        EXPECT_EQ(r.err, std::string("hzplot: stopped by ") +
                             (signal == SIGINT ? "SIGINT" : "SIGTERM") + "\n");
        EXPECT_FALSE(holds_temporary(directory));
    }
}

// The floating-point stop ends the process where it stands.
TEST(image_file, a_run_stopped_on_its_way_leaves_no_temporary) {
    const std::string directory = make_temp_dir();
    write_file(directory + "/k0.hor", "2000 0\n8000 10000 0 4\n1 0 0\n0 0 1\n0 1 1\n-1 0 0\n");
    for (const char* kind : file_devices) {
        SCOPED_TRACE(kind);
        const run_result r = run_hzplot(
            {"k0.hor", "-t"},
            {.env = {{"HZPLOT_DEVICE", std::string(kind) + ":plot"}}, .directory = directory});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Floating point error: Divide by 0.\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST(image_file, a_full_disk_keeps_the_old_image) {
    std::string why_not;
    const std::string disk = mount_small_disk(256 * 1024, why_not);
    if (disk.empty()) GTEST_SKIP() << why_not;
    const std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/line12.hor";
    for (const char* kind : file_devices) {
        SCOPED_TRACE(kind);
        const std::string name = std::string("old.") + kind;
        write_file(disk + "/" + name, old_picture);
        ASSERT_TRUE(fill_disk(disk));
        const run_result r = run_hzplot(
            {example, "-m"},
            {.env = {{"HZPLOT_DEVICE", std::string(kind) + ":" + name}}, .directory = disk});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write the image \"" + name + "\": No space left on device"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_file(disk + "/" + name), old_picture);
        std::filesystem::remove(disk + "/filler");
        std::filesystem::remove(disk + "/" + name);
        EXPECT_TRUE(std::filesystem::is_empty(disk));
    }
    unmount_small_disk(disk);
}

}  // namespace
