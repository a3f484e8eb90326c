// The vector device: each format rendered by its own renderer (poppler, librsvg,
// Ghostscript) at one pixel a point shows what the PNG device writes of the
// same drawing; enlarged, its lines are smooth; the file is a document of the
// screen's size, dated only by SOURCE_DATE_EPOCH, and written whole or not at
// all.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx_test_support.h"
#include "rgb_image.h"
#include "tests/run_binary.h"

namespace {

// path, a pdf, svg or eps file, rendered at scale pixels a point by the
// renderer of its format.
rgb_image render(const std::string& path, int scale = 1) {
    const std::string png = path + ".rendered.png";
    const std::string format = path.substr(path.size() - 3);
    const std::string dpi = std::to_string(72 * scale);
    std::string command;
    if (format == "pdf") {
        command = "pdftoppm -r " + dpi + " -png -singlefile '" + path + "' '" + path + ".rendered'";
    } else if (format == "svg") {
        command =
            "rsvg-convert --dpi-x " + dpi + " --dpi-y " + dpi + " -o '" + png + "' '" + path + "'";
    } else {
        command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -dEPSCrop -r" + dpi +
                  " -dGraphicsAlphaBits=4 -sOutputFile='" + png + "' '" + path + "'";
    }
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command
                         << " failed: the renderers are in Debian's poppler-utils, librsvg2-bin "
                            "and ghostscript";
    return status == 0 ? read_png_rgb(png) : rgb_image{};
}

// Whether a pixel stands out from the background: some channel differs by a
// quarter of its range.
bool lit(const rgb_image& image, int x, int y, uint32_t background) {
    const uint32_t c = image.at(x, y);
    for (int shift : {0, 8, 16}) {
        const int d =
            static_cast<int>((c >> shift) & 255) - static_cast<int>((background >> shift) & 255);
        if (d > 64 || d < -64) return true;
    }
    return false;
}

// The share of the lit pixels of a that have a lit pixel of b within one
// pixel (1 when a has none).
double lit_near(const rgb_image& a, const rgb_image& b, uint32_t background) {
    int count = 0, near = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!lit(a, x, y, background)) continue;
            ++count;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found =
                        u >= 0 && v >= 0 && u < b.width && v < b.height && lit(b, u, v, background);
                }
            }
            near += found;
        }
    }
    return count == 0 ? 1 : static_cast<double>(near) / count;
}

// Both ways at least 97%, on pictures of one size.
void expect_same_picture(const rgb_image& rendered, const rgb_image& png, uint32_t background) {
    ASSERT_EQ(rendered.width, png.width);
    ASSERT_EQ(rendered.height, png.height);
    EXPECT_GE(lit_near(rendered, png, background), 0.97);
    EXPECT_GE(lit_near(png, rendered, background), 0.97);
}

// Of the 4 by 4 cells of an enlarged picture that hold something lit, the
// share that are not of one colour throughout: a staircase of scaled pixels
// has none.
double partly_lit_cells(const rgb_image& image, uint32_t background) {
    int touched = 0, partly = 0;
    for (int y = 0; y + 4 <= image.height; y += 4) {
        for (int x = 0; x + 4 <= image.width; x += 4) {
            bool any = false, mixed = false;
            for (int v = y; v < y + 4; ++v) {
                for (int u = x; u < x + 4; ++u) {
                    any = any || lit(image, u, v, background);
                    mixed = mixed || image.at(u, v) != image.at(x, y);
                }
            }
            touched += any;
            partly += any && mixed;
        }
    }
    return touched == 0 ? 0 : static_cast<double>(partly) / touched;
}

// Every colour, lines in each direction and clipped at every edge, text
// running off the left, right and bottom edges, one pixel in a corner.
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

const char* const formats[] = {"pdf", "svg", "eps"};

TEST_F(image_test, each_format_rendered_matches_the_png) {
    open_device("png:drawing.png", "61x37");
    draw_everything();
    ASSERT_EQ(graph_complete().message, "");
    const rgb_image png = read_png_rgb("drawing.png");
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        const std::string path = std::string("drawing.") + format;
        open_device((std::string(format) + ":" + path).c_str(), "61x37");
        draw_everything();
        ASSERT_EQ(graph_complete().message, "");
        EXPECT_EQ(graph_output_path(), path);
        expect_same_picture(render(path), png, palette_rgb[0]);
    }
}

TEST_F(image_test, the_file_is_a_document_of_the_screen_size_and_nothing_else_is_left) {
    const std::pair<const char*, const char*> cases[] = {
        {"pdf", "/MediaBox [ 0 0 61 37 ]"},
        {"svg", "width=\"61pt\" height=\"37pt\" viewBox=\"0 0 61 37\" version=\"1.1\""},
        {"eps", "%%BoundingBox: 0 0 61 37"},
    };
    for (const auto& [format, size] : cases) {
        SCOPED_TRACE(format);
        const std::string path = std::string("drawing.") + format;
        open_device((std::string(format) + ":" + path).c_str(), "61x37");
        setcolor(14);
        line(0, 0, 60, 36);
        ASSERT_EQ(graph_complete().message, "");
        EXPECT_NE(read_file(path).find(size), std::string::npos);
        std::filesystem::remove(path);
        EXPECT_TRUE(std::filesystem::is_empty(".")) << "a temporary file was left behind";
    }
}

TEST_F(image_test, a_vector_file_may_not_overwrite_a_protected_file) {
    write_file("line.hor", "2 0.5\n");
    graph_protect_file("line.hor", "horizon file");
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        setenv("HZPLOT_DEVICE", (std::string(format) + ":line.hor").c_str(), 1);
        int16_t driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grInvalidDriver);
        EXPECT_STREQ(grapherrormsg(grInvalidDriver),
                     "the image \"line.hor\" would overwrite the horizon file \"line.hor\"");
    }
    graph_protect_file(nullptr, nullptr);
    EXPECT_EQ(read_file("line.hor"), "2 0.5\n");
}

// The example as a report figure, in both palettes: small files that show
// its PNG, whose lines, enlarged, are not staircases, the same on every run.
TEST(vector_device, the_example_plot_in_each_format) {
    const std::string directory = make_temp_dir();
    const std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/line12.hor";
    for (const char* palette : {"screen", "paper"}) {
        SCOPED_TRACE(palette);
        for (const char* format : {"png", "pdf", "svg", "eps"}) {
            const std::string device = std::string(format) + ":plot." + format;
            const run_result r =
                run_hzplot({example, "-u", "-m"},
                           {.env = {{"HZPLOT_DEVICE", device}, {"HZPLOT_PALETTE", palette}},
                            .directory = directory});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const uint32_t background = palette[0] == 's' ? 0x000000 : 0xFFFFFF;
        const rgb_image png = read_png_rgb(directory + "/plot.png");
        for (const char* format : formats) {
            SCOPED_TRACE(format);
            const std::string path = directory + "/plot." + format;
            EXPECT_LT(std::filesystem::file_size(path), 60'000u);
            expect_same_picture(render(path), png, background);
            // Enlarged, sloping lines are smooth: a staircase of scaled
            // pixels leaves no cell partly lit. Once is enough.
            if (palette[0] == 'p') {
                EXPECT_GE(partly_lit_cells(render(path, 4), background), 0.3);
            }
        }
    }
    // Dated by SOURCE_DATE_EPOCH (Tue Mar 05 09:07:03 1991), not the clock:
    // a second run a moment later writes the same bytes.
    for (const char* format : formats) {
        const std::string path = directory + "/plot." + format;
        const std::string first = read_file(path);
        const std::string device = std::string(format) + ":plot." + format;
        const run_result r = run_hzplot(
            {example, "-u", "-m"}, {.env = {{"HZPLOT_DEVICE", device}, {"HZPLOT_PALETTE", "paper"}},
                                    .directory = directory});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(path), first) << format;
    }
    EXPECT_NE(read_file(directory + "/plot.pdf").find("/CreationDate (19910305090703Z)"),
              std::string::npos);
    EXPECT_NE(read_file(directory + "/plot.eps").find("%%CreationDate: Tue Mar 05 09:07:03 1991"),
              std::string::npos);
    std::filesystem::remove_all(directory);
}

}  // namespace
