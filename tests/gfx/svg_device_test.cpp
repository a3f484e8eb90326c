// The SVG device: the document it writes, and that rendered at scale 1 (by
// rsvg-convert) it shows what the PNG device writes of the same drawing.
#include <cstdlib>
#include <string>

#include "gfx_test_support.h"
#include "rgb_image.h"
#include "tests/run_binary.h"

namespace {

// path rendered to a PNG file beside it; "" when rsvg-convert failed.
std::string render_svg(const std::string& path) {
    const std::string rendered = path + ".rendered.png";
    const std::string command = "rsvg-convert --format=png -o '" + rendered + "' '" + path + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << " failed: rsvg-convert is in Debian's librsvg2-bin";
    return status == 0 ? rendered : "";
}

// Every colour, lines in each direction and clipped at every edge, text
// running off the right and bottom edges, one pixel in a corner.
void draw_everything() {
    for (int16_t c = 1; c < 16; ++c) {
        setcolor(c);
        line(c * 3, 0, c * 3 + 2, 36);
    }
    setcolor(14);
    line(-1000, 5, 1000, 30);
    line(20, -50, 40, 90);
    lineto(60, 36);
    setcolor(12);
    outtextxy(-3, 10, "Az");
    outtextxy(40, 32, "V = 2");
    setcolor(15);
    line(60, 0, 60, 0);
}

TEST_F(image_test, svg_rendered_at_scale_1_matches_the_png) {
    open_device("png:drawing.png", "61x37");
    draw_everything();
    ASSERT_TRUE(graph_complete()) << graph_error();
    open_device("svg:drawing.svg", "61x37");
    draw_everything();
    ASSERT_TRUE(graph_complete()) << graph_error();
    EXPECT_STREQ(graph_output_path(), "drawing.svg");

    const std::string rendered = render_svg("drawing.svg");
    ASSERT_NE(rendered, "");
    // Pixel runs on whole coordinates with crisp edges leave nothing to blend;
    // a little room is left for a renderer's rounding of colours.
    EXPECT_EQ(image_difference(read_png_rgb(rendered), read_png_rgb("drawing.png"), 8), "");
}

TEST_F(image_test, svg_is_an_svg_1_1_document_the_size_of_the_screen) {
    open_device("svg:drawing.svg", "61x37");
    setcolor(14);
    line(0, 0, 2, 0);
    ASSERT_TRUE(graph_complete()) << graph_error();
    EXPECT_EQ(read_file("drawing.svg"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"61\" "
              "height=\"37\" viewBox=\"0 0 61 37\" shape-rendering=\"crispEdges\">\n"
              "<rect width=\"61\" height=\"37\" fill=\"#000000\"/>\n"
              "<path fill=\"#FFFF55\" d=\"\nM0 0h3v1h-3z\"/>\n"
              "</svg>\n");
}

TEST(svg_device, the_example_plot_as_svg_matches_its_png_and_stays_small) {
    const std::string directory = make_temp_dir();
    const std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/line12.hor";
    for (const char* device : {"png:plot.png", "svg:plot.svg"}) {
        const run_result r = run_hzplot(
            {example, "-m", "-t"}, {.env = {{"HZPLOT_DEVICE", device}}, .directory = directory});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string svg = read_file(directory + "/plot.svg");
    EXPECT_LT(svg.size(), 200'000u);
    const std::string rendered = render_svg(directory + "/plot.svg");
    ASSERT_NE(rendered, "");
    EXPECT_EQ(image_difference(read_png_rgb(rendered), read_png_rgb(directory + "/plot.png"), 8),
              "");
}

}  // namespace
