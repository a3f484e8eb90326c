// Files a run must never write over: the listing may not be the horizon file,
// and the image neither of them, however the name is spelt or linked. Each
// refusal ends the run with status 1 before anything is overwritten.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_binary.h"

namespace {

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

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_P(collision, is_refused_and_every_file_is_kept) {
    const collision_case& c = GetParam();
    std::string dir = make_temp_dir();
    std::string data = read_file(std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor");
    write_file(dir + "/" + c.horizon, data);
    std::set<std::string> expected_names = {c.horizon};
    for (const auto& [link, target] : c.links) {
        ASSERT_EQ(symlink(target, (dir + "/" + link).c_str()), 0) << link;
        expected_names.insert(link);
    }
    std::vector<std::string> args = {c.argument, "-m"};
    if (c.typed != nullptr) {
        args.push_back("-o");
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
    if (c.typed != nullptr &&
        !std::filesystem::equivalent(dir + "/" + c.typed, dir + "/" + c.horizon)) {
        EXPECT_EQ(read_file(dir + "/" + c.typed), "") << c.what;
    }
}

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

}  // namespace
