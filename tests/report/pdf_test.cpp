// The PDF whose lines our own code writes beside cairo's page: readers take
// it, and it shows what cairo's whole page showed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "report/canvas/canvas.h"
#include "report/canvas/pdf_join.h"
#include "tests/gfx/rgb_image.h"
#include "tests/report/synthetic.h"

namespace {

report_settings km_and_s() {
    report_settings s;
    s.distance_unit = "km";
    s.time_unit = "s";
    return s;
}

result one_segment(const report_settings& s, const std::string& path) {
    if (result r = report_begin(s, {0, 10, 5, 3}, {true, false, false}); !r.ok()) return r;
    report_horizon();
    report_segment(representation::time, 1, 1, 2, 1.5);
    report_caption("one.hor", 2, 0.5, synthetic_stamp);
    return report_finish(report_format::pdf, path);
}

result no_horizons(const report_settings& s, const std::string& path) {
    if (result r = report_begin(s, {0, 10, 5, 3}, {false, true, false}); !r.ok()) return r;
    report_caption("empty.hor", 2, 0.5, synthetic_stamp);
    return report_finish(report_format::pdf, path);
}

// Times of two decimals, as a picker's file has them: a line that zigzags
// from pick to pick, which no simplification shortens.
result jagged(const report_settings& s, const std::string& path) {
    if (result r = report_begin(s, {0, 40, 5, 3}, {true, true, false}); !r.ok()) return r;
    report_horizon();
    for (int i = 0; i < 40000; ++i) {
        const double x1 = 0.001 * i, x2 = x1 + 0.001;
        const double t1 = std::round(100 * (1.5 + 0.5 * std::sin(x1))) / 100 + 0.01 * (i % 2);
        const double t2 = std::round(100 * (1.5 + 0.5 * std::sin(x2))) / 100 + 0.01 * (1 - i % 2);
        report_segment(representation::time, x1, t1, x2, t2);
        report_segment(representation::unmigrated, x1, t1, x2, t2);
    }
    report_caption("jagged.hor", 2, 0.5, synthetic_stamp);
    return report_finish(report_format::pdf, path);
}

// Sixty jagged horizons 2 ms apart in a block, every fourth drawn first:
// the strokes of the others lie under their ink.
result block(const report_settings& s, const std::string& path) {
    if (result r = report_begin(s, {0, 40, 5, 3}, {true, true, false}); !r.ok()) return r;
    for (int h = 0; h < 60; ++h) {
        const double t = 1 + 0.002 * (h % 15 * 4 + h / 15);
        report_horizon();
        for (int i = 0; i < 2000; ++i) {
            const double x1 = 0.02 * i, x2 = 0.02 * (i + 1);
            const double t1 = t + 0.005 * (i % 2), t2 = t + 0.005 * (1 - i % 2);
            report_segment(representation::time, x1, t1, x2, t2);
            report_segment(representation::unmigrated, x1, t1, x2, t2);
        }
    }
    report_caption("block.hor", 2, 0.5, synthetic_stamp);
    return report_finish(report_format::pdf, path);
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// pdfinfo's lines but for the file's size.
std::string info_of(const std::string& pdf) {
    std::istringstream in(command_output("pdfinfo '" + pdf + "'"));
    std::string line, kept;
    while (std::getline(in, line)) {
        if (line.rfind("File size:", 0) != 0) kept += line + "\n";
    }
    return kept;
}

// The page as poppler renders it, read from its PPM (PNG would take
// longer to write than to render).
rgb_image rendered(const std::string& pdf, int dpi) {
    const std::string stem = pdf.substr(0, pdf.size() - 4);
    command_output("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + stem +
                   "'");
    const std::string ppm = read_bytes(stem + ".ppm");
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, most = 0;
    rgb_image image;
    if (!(in >> magic >> width >> height >> most) || magic != "P6" || most != 255) return image;
    const size_t at = static_cast<size_t>(in.tellg()) + 1;
    if (ppm.size() < at + 3 * static_cast<size_t>(width) * height) return image;
    image.width = width, image.height = height;
    const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(ppm[i]));
    };
    for (size_t i = at; i < ppm.size(); i += 3)
        image.pixels.push_back(byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2));
    return image;
}

double ink(const rgb_image& image) {
    double sum = 0;
    for (const uint32_t p : image.pixels)
        sum += 3 * 255 - (p >> 16 & 255) - (p >> 8 & 255) - (p & 255);
    return sum;
}

}  // namespace

// Each page made twice, its lines written by our own code and by cairo:
// qpdf and Ghostscript find nothing wrong in ours, poppler finds the same
// page and text in both and renders the same ink, pixel for pixel but for a
// few antialiased edges where our strokes are cut shorter than cairo's.
TEST(report_pdf, readers_take_our_lines_and_see_cairos_page) {
    struct row {
        const char* name;
        std::function<void(report_settings&)> set;
        std::function<result(const report_settings&, const std::string&)> make;
        int dpi;
        int most_differing;  // pixels more than 16 levels apart
    };
    const auto folds = [](report_content content) {
        return [content](const report_settings& s, const std::string& path) {
            return make_folds_figure(s, content, report_format::pdf, path, synthetic_extents,
                                     {"the syncline to the west", "the anticline to the east"});
        };
    };
    const row rows[] = {
        {"a figure of one segment", [](report_settings&) {}, one_segment, 100, 0},
        {"a figure without horizons", [](report_settings&) {}, no_horizons, 100, 0},
        {"dashed migrated lines, their shifts and a mark",
         [](report_settings& s) {
             s.shifts = true;
             ASSERT_TRUE(parse_report_marks("tops.csv", "x,depth,label\n12,2,Top A\n", s).ok());
         },
         folds({false, true, true}), 300, 0},
        {"panels moved by the legend of the horizons, on black",
         [](report_settings& s) {
             s.palette = report_palette::screen;
             s.colour_by = report_colour_by::horizon;
             ASSERT_TRUE(parse_report_size("", "8x6cm", s).ok());
         },
         folds({true, true, false}), 100, 0},
        {"a jagged horizon of 40 000 picks", [](report_settings&) {}, jagged, 100, 200},
    };
    // A canvas kept open keeps cairo's and fontconfig's caches from one
    // figure to the next, which would each load them again.
    ASSERT_TRUE(canvas_load().ok());
    canvas* kept = canvas_for_measuring();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        report_settings s = km_and_s();
        r.set(s);
        const std::string ours = figure_path(std::string(r.name) + ".pdf");
        const std::string cairos = figure_path(std::string(r.name) + " by cairo.pdf");
        ASSERT_TRUE(r.make(s, ours).ok());
        s.pdf_lines_apart = false;
        ASSERT_TRUE(r.make(s, cairos).ok());
        int status = 0;
        const std::string check = command_output("qpdf --check '" + ours + "' 2>&1", &status);
        EXPECT_EQ(exit_status(status), 0) << check;
        EXPECT_EQ(
            command_output("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + ours + "' 2>&1",
                           &status),
            "");
        EXPECT_EQ(exit_status(status), 0);
        EXPECT_EQ(info_of(ours), info_of(cairos));
        const std::string text = command_output("pdftotext '" + ours + "' -");
        EXPECT_NE(text.find("Distance (km)"), std::string::npos) << text;
        EXPECT_EQ(text, command_output("pdftotext '" + cairos + "' -"));
        const rgb_image ours_seen = rendered(ours, r.dpi), cairos_seen = rendered(cairos, r.dpi);
        ASSERT_GT(ours_seen.width, 0);
        ASSERT_EQ(ours_seen.pixels.size(), cairos_seen.pixels.size());
        int differing = 0;
        for (size_t i = 0; i < ours_seen.pixels.size(); ++i) {
            for (const int shift : {16, 8, 0}) {
                const int a = ours_seen.pixels[i] >> shift & 255;
                const int b = cairos_seen.pixels[i] >> shift & 255;
                if (std::abs(a - b) > 16) {
                    ++differing;
                    break;
                }
            }
        }
        EXPECT_LE(differing, r.most_differing);
        EXPECT_NEAR(ink(ours_seen), ink(cairos_seen), 1e-3 * ink(cairos_seen));
    }
    canvas_close(kept);
}

// A block of horizons drawn over one another gives readers far fewer
// strokes, those under the ink of the strokes before them left out, and
// renders as it does with all of them but for edge pixels that strokes drawn
// over one another darkened.
TEST(report_pdf, strokes_under_ink_are_left_out_and_the_page_looks_the_same) {
    ASSERT_TRUE(canvas_load().ok());
    std::string pdfs[2];
    for (const bool leave_out : {false, true}) {
        report_settings s = km_and_s();
        s.leave_out_covered = leave_out;
        pdfs[leave_out] = figure_path(leave_out ? "a block thinned.pdf" : "a block whole.pdf");
        ASSERT_TRUE(block(s, pdfs[leave_out]).ok());
    }
    const size_t sizes[2] = {read_bytes(pdfs[0]).size(), read_bytes(pdfs[1]).size()};
    EXPECT_LT(2 * sizes[1], sizes[0]);
    for (const int dpi : {100, 300}) {
        SCOPED_TRACE(dpi);
        const rgb_image whole = rendered(pdfs[0], dpi), thinned = rendered(pdfs[1], dpi);
        ASSERT_GT(whole.width, 0);
        ASSERT_EQ(whole.pixels.size(), thinned.pixels.size());
        size_t inked = 0, beyond_a_few = 0, beyond_a_quarter = 0;
        for (size_t i = 0; i < whole.pixels.size(); ++i) {
            inked += whole.pixels[i] != 0xffffff;
            int d = 0;
            for (const int shift : {16, 8, 0})
                d = std::max(d, std::abs(static_cast<int>(whole.pixels[i] >> shift & 255) -
                                         static_cast<int>(thinned.pixels[i] >> shift & 255)));
            beyond_a_few += d > 16;
            beyond_a_quarter += d > 64;
        }
        std::printf(
            "a block of horizons at %d dpi: %zu bytes of PDF with all strokes, %zu "
            "thinned; %zu of %zu inked pixels differ by more than 16 levels\n",
            dpi, sizes[0], sizes[1], beyond_a_few, inked);
        EXPECT_LT(beyond_a_few * 20, inked);
        EXPECT_LT(beyond_a_quarter * 200, inked);
        EXPECT_NEAR(ink(thinned), ink(whole), 1e-2 * ink(whole));
    }
}

// A file that is not one page as cairo writes it gets no lines of ours
// (cairo draws them then) and is left as it was.
TEST(report_pdf, a_file_not_as_cairo_writes_it_is_left_as_it_was) {
    report_settings s = km_and_s();
    s.pdf_lines_apart = false;
    const std::string path = figure_path("cairo's own.pdf");
    ASSERT_TRUE(one_segment(s, path).ok());
    const std::string file = read_bytes(path);
    const auto replaced = [&](const std::string& what, const std::string& with) {
        std::string changed = file;
        const size_t at = changed.find(what);
        return at == std::string::npos ? std::string() : changed.replace(at, what.size(), with);
    };
    const struct {
        const char* name;
        std::string file;
    } rows[] = {
        {"an empty file", ""},
        {"a file cut short", file.substr(0, file.size() / 2)},
        {"a file of two pages", replaced("/Count 1", "/Count 2")},
        {"a file whose objects are not where its table says", " " + file},
        {"a page without contents of its own", replaced("/Contents", "/Contentz")},
    };
    for (const auto& r : rows) {
        std::string copy = r.file;
        EXPECT_FALSE(pdf_contents_first(copy, {"x"})) << r.name;
        EXPECT_EQ(copy, r.file) << r.name;
    }
    std::string joined = file;
    EXPECT_TRUE(pdf_contents_first(joined, {"x"}));
}
