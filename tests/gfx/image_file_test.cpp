// Every image file is written under a temporary name and renamed once whole:
// a write that fails midway leaves the old file as it was, and a hard link to
// the old file keeps its bytes.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx_test_support.h"

namespace {

const char* const file_devices[] = {"png", "pdf", "svg", "eps"};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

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

}  // namespace
