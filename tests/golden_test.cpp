// Whole runs on the bundled example compared pixel for pixel with golden
// images. On a mismatch the actual image is kept in the build folder; run
// with HZPLOT_UPDATE_GOLDEN=1 to make it the new golden image.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace {

struct image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

image read_png(const std::string& path) {
    image result;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return result;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        result.width = png.width;
        result.height = png.height;
        result.rgb = std::move(pixels);
    }
    png_image_free(&png);
    return result;
}

struct golden_case {
    const char* name;
    std::vector<std::string> switches;
    const char* screen;
    friend void PrintTo(const golden_case& c, std::ostream* os) { *os << c.name; }
};

class golden_images : public testing::TestWithParam<golden_case> {};

TEST_P(golden_images, match_pixel_for_pixel) {
    const golden_case& c = GetParam();
    std::string golden = std::string(HZPLOT_SOURCE_DIR) + "/tests/golden/" + c.name + ".png";
    std::string actual = std::filesystem::current_path().string() + "/" + c.name + ".actual.png";
    std::vector<std::string> args{"line12.hor"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    run_result r =
        run_hzplot(args, {.env = {{"HZPLOT_DEVICE", "png:" + actual}, {"HZPLOT_SCREEN", c.screen}},
                          .directory = std::string(HZPLOT_SOURCE_DIR) + "/examples"});
    ASSERT_EQ(r.status, 0) << r.err;
    if (std::getenv("HZPLOT_UPDATE_GOLDEN") != nullptr)
        std::filesystem::copy_file(actual, golden,
                                   std::filesystem::copy_options::overwrite_existing);
    image want = read_png(golden), got = read_png(actual);
    ASSERT_FALSE(want.rgb.empty()) << "no golden image " << golden;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    size_t differing = 0;
    for (size_t i = 0; i < want.rgb.size(); i += 3)
        differing += want.rgb[i] != got.rgb[i] || want.rgb[i + 1] != got.rgb[i + 1] ||
                     want.rgb[i + 2] != got.rgb[i + 2];
    EXPECT_EQ(differing, 0u) << "pixels differ; the actual image is " << actual;
    if (differing == 0) std::filesystem::remove(actual);
}

INSTANTIATE_TEST_SUITE_P(runs, golden_images,
                         testing::Values(golden_case{"line12_migrated", {"-m"}, "640x480"},
                                         golden_case{
                                             "line12_depth_and_time", {"-u", "-t"}, "640x480"},
                                         golden_case{"line12_time_320x200", {"-t"}, "320x200"}));

}  // namespace
