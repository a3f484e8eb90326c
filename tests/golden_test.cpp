// Whole runs on the bundled example compared pixel for pixel with golden
// images. On a mismatch the actual image and a difference image are kept in
// the build folder, and the message says where; run with
// HZPLOT_UPDATE_GOLDEN=1 to make the actual image the new golden one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gfx/rgb_image.h"
#include "tests/run_binary.h"

namespace {

// Runs the program once for each row of the table at the end, a row giving the golden image's base
// name, the switches added after line12.hor and the screen size. The one test body reads both PNG
// files back as RGB and compares them. When they agree the actual image is deleted; when they
// differ it stays, and the failure message names it.
struct golden_case {
    const char* name;
    std::vector<std::string> switches;
    const char* screen;
    friend void PrintTo(const golden_case& c, std::ostream* os) { *os << c.name; }
};

class golden_images : public testing::TestWithParam<golden_case> {};

TEST_P(golden_images, match_pixel_for_pixel) {
    const golden_case& c = GetParam();
    const std::string golden = std::string(HZPLOT_SOURCE_DIR) + "/tests/golden/" + c.name + ".png";
    // Built on the test's own working directory because the program runs inside examples, where a
    // relative name would put the images in the source tree.
    const std::string stem = std::filesystem::current_path().string() + "/" + c.name;
    const std::string actual = stem + ".actual.png", difference = stem + ".diff.png";
    // A difference image from an earlier failure would otherwise outlive a pass, or a mismatch in
    // size that draws none.
    std::filesystem::remove(difference);
    std::vector<std::string> args{"line12.hor"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    run_result r =
        run_hzplot(args, {.env = {{"HZPLOT_DEVICE", "png:" + actual}, {"HZPLOT_SCREEN", c.screen}},
                          .directory = std::string(HZPLOT_SOURCE_DIR) + "/examples"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The copy comes before the golden image is read, so an update run compares the new image with
    // itself. Setting the variable to any value, even 0, turns this on.
    if (std::getenv("HZPLOT_UPDATE_GOLDEN") != nullptr)
        std::filesystem::copy_file(actual, golden,
                                   std::filesystem::copy_options::overwrite_existing);
    const rgb_image want = read_png_rgb(golden), got = read_png_rgb(actual);
    ASSERT_GT(want.width, 0) << "no golden image " << golden;
    ASSERT_GT(got.width, 0) << "the program wrote no readable image " << actual;
    const std::string differs = image_difference(got, want);
    if (differs.empty()) {
        std::filesystem::remove(actual);
        return;
    }
    std::string kept = "the actual image is " + actual;
    // Pixels can be paired only when the sizes agree; otherwise the message names the actual image
    // alone.
    if (got.width == want.width && got.height == want.height &&
        write_png_rgb(difference, difference_image(got, want)))
        kept += ", the differing pixels are red in " + difference;
    ADD_FAILURE() << differs << "; " << kept;
}

INSTANTIATE_TEST_SUITE_P(runs, golden_images,
                         testing::Values(golden_case{"line12_migrated", {"-m"}, "640x480"},
                                         golden_case{
                                             "line12_depth_and_time", {"-u", "-t"}, "640x480"},
                                         golden_case{"line12_time_320x200", {"-t"}, "320x200"}));

}  // namespace
