// Report figures made through the API, read back with poppler's tools as a
// reader's programs would read them.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "report/layout/layout.h"
#include "report/layout/ticks.h"
#include "tests/gfx/rgb_image.h"
#include "tests/report/synthetic.h"

namespace {

struct word {
    double x0, y0, x1, y1;
    std::string text;
};

struct page_words {
    double width = 0, height = 0;
    std::vector<word> words;
};

page_words words_of(const std::string& pdf) {
    page_words page;
    const std::string xml = command_output("pdftotext -bbox '" + pdf + "' -");
    std::smatch m;
    if (std::regex_search(xml, m,
                          std::regex(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re"))) {
        page.width = std::stod(m[1]);
        page.height = std::stod(m[2]);
    }
    const std::regex w(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto i = std::sregex_iterator(xml.begin(), xml.end(), w); i != std::sregex_iterator();
         ++i) {
        const std::smatch& s = *i;
        page.words.push_back(
            {std::stod(s[1]), std::stod(s[2]), std::stod(s[3]), std::stod(s[4]), s[5]});
    }
    return page;
}

// The number a label shows, with the minus sign; false when it is no number.
bool label_value(const std::string& text, double& value) {
    std::string ascii = text;
    if (ascii.rfind("\u2212", 0) == 0) ascii = "-" + ascii.substr(3);
    if (!std::regex_match(ascii, std::regex(R"re(-?[0-9]+(\.[0-9]+)?)re"))) return false;
    value = std::stod(ascii);
    return true;
}

// Whether the values go up in one step of 1, 2, 2.5 or 5 times a power of ten.
::testing::AssertionResult nice_sequence(const std::vector<double>& values, size_t fewest = 4) {
    if (values.size() < fewest || values.size() > 8) {
        return ::testing::AssertionFailure() << values.size() << " labels";
    }
    const double step = values[1] - values[0];
    const double mantissa = step / std::pow(10, std::floor(std::log10(step) + 1e-9));
    bool nice = false;
    for (double m : {1.0, 2.0, 2.5, 5.0}) nice = nice || std::fabs(mantissa - m) < 1e-6;
    if (!nice) return ::testing::AssertionFailure() << "step " << step;
    for (size_t i = 1; i < values.size(); ++i) {
        if (std::fabs(values[i] - values[i - 1] - step) > 1e-6 * step) {
            return ::testing::AssertionFailure() << "uneven at " << values[i];
        }
    }
    return ::testing::AssertionSuccess();
}

std::string text_of(const page_words& page) {
    std::string all;
    for (const word& w : page.words) all += w.text + " ";
    return all;
}

report_settings km_and_s() {
    report_settings s;
    s.distance_unit = "km";
    s.time_unit = "s";
    return s;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The words of a row, left to right: those whose tops lie within 1 pt of y.
std::vector<std::string> row_at(const page_words& page, double y) {
    std::vector<const word*> in_row;
    for (const word& w : page.words) {
        if (std::fabs(w.y0 - y) < 1) in_row.push_back(&w);
    }
    std::sort(in_row.begin(), in_row.end(), [](auto a, auto b) { return a->x0 < b->x0; });
    std::vector<std::string> texts;
    for (const word* w : in_row) texts.push_back(w->text);
    return texts;
}

// The legend's rows above the panels, without the exaggeration that may
// stand at their right or under them.
std::string legend_of(const page_words& page) {
    double frame_top = page.height;  // the middle of the first vertical axis's 0
    for (const word& w : page.words) {
        double v;
        if (label_value(w.text, v) && v == 0) frame_top = std::fmin(frame_top, (w.y0 + w.y1) / 2);
    }
    std::vector<double> tops, rows;
    for (const word& w : page.words) {
        if (w.y1 < frame_top) tops.push_back(w.y0);
    }
    std::sort(tops.begin(), tops.end());
    for (double y : tops) {
        if (rows.empty() || y - rows.back() >= 1) rows.push_back(y);
    }
    std::string legend;
    for (double y : rows) {
        for (const std::string& text : row_at(page, y)) {
            if (text == "V.E.") break;
            legend += (legend.empty() ? "" : " ") + text;
        }
    }
    return legend;
}

// The exaggeration as written, "V.E. 2.1:1"; empty when there is none.
std::string exaggeration_of(const page_words& page) {
    for (const word& w : page.words) {
        if (w.text != "V.E.") continue;
        const std::vector<std::string> row = row_at(page, w.y0);
        const auto at = std::find(row.begin(), row.end(), "V.E.");
        return at + 1 < row.end() ? "V.E. " + at[1] : "V.E.";
    }
    return "";
}

void expect_inside_and_apart(const page_words& page) {
    for (size_t i = 0; i < page.words.size(); ++i) {
        const word& a = page.words[i];
        EXPECT_TRUE(a.x0 >= 0.5 && a.y0 >= 0.5 && a.x1 <= page.width - 0.5 &&
                    a.y1 <= page.height - 0.5)
            << a.text << " reaches the page edge";
        for (size_t k = i + 1; k < page.words.size(); ++k) {
            const word& b = page.words[k];
            EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                << a.text << " overlaps " << b.text;
        }
    }
}

// The top of the distance title, under which only the caption stands.
double distance_title_top(const page_words& page) {
    double top = page.height;
    for (const word& w : page.words) {
        if (w.text == "Distance") top = w.y0;
    }
    return top;
}

// The distance labels, the lowest row of numbers above the distance title,
// left to right.
struct distance_label {
    double centre, value;
    std::string text;
};
std::vector<distance_label> distance_labels(const page_words& page) {
    const double title_top = distance_title_top(page);
    std::map<long, std::vector<distance_label>> rows_by_y;
    for (const word& w : page.words) {
        double v;
        if (label_value(w.text, v) && w.y0 < title_top)
            rows_by_y[std::lround(w.y0 * 10)].push_back({(w.x0 + w.x1) / 2, v, w.text});
    }
    if (rows_by_y.empty()) return {};
    std::vector<distance_label> labels = rows_by_y.rbegin()->second;
    std::sort(labels.begin(), labels.end(),
              [](const distance_label& a, const distance_label& b) { return a.centre < b.centre; });
    return labels;
}

// The vertical labels, columns of numbers ending at one right edge, each
// panel's going down from 0 at a nice step, at least fewest of them; returns
// how many axes.
size_t expect_vertical_axes_step_nicely(const page_words& page, size_t fewest) {
    const double title_top = distance_title_top(page);
    std::map<long, std::vector<std::pair<double, double>>> columns_by_x;
    for (const word& w : page.words) {
        double v;
        if (label_value(w.text, v) && w.y0 < title_top)
            columns_by_x[std::lround(w.x1 * 10)].push_back({w.y0, v});
    }
    size_t axes = 0;
    for (auto& [x, column] : columns_by_x) {
        if (column.size() < 3) continue;
        std::sort(column.begin(), column.end());
        std::vector<std::vector<double>> panels;
        for (auto& [y, v] : column) {
            if (panels.empty() || v <= panels.back().back()) panels.emplace_back();
            panels.back().push_back(v);
        }
        for (const std::vector<double>& down : panels) {
            ++axes;
            EXPECT_EQ(down.front(), 0);
            EXPECT_TRUE(nice_sequence(down, fewest));
        }
    }
    return axes;
}

// The x of the major ticks under the lowest panel, as the SVG draws them:
// strokes 3.5 pt straight down from the frame.
std::vector<double> distance_major_ticks(const std::string& svg) {
    std::map<long, std::vector<double>> ticks_by_y;
    const std::regex tick(R"re(M ([-0-9.]+) ([-0-9.]+) L ([-0-9.]+) ([-0-9.]+))re");
    for (auto i = std::sregex_iterator(svg.begin(), svg.end(), tick); i != std::sregex_iterator();
         ++i) {
        const double x1 = std::stod((*i)[1]), y1 = std::stod((*i)[2]);
        const double x2 = std::stod((*i)[3]), y2 = std::stod((*i)[4]);
        if (x1 == x2 && std::fabs(y2 - y1 - 3.5) < 1e-3) ticks_by_y[std::lround(y1)].push_back(x1);
    }
    if (ticks_by_y.empty()) return {};
    std::vector<double> ticks = ticks_by_y.rbegin()->second;
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

// The vertical labels of the lowest panel, top to bottom: the centre of
// each, where its tick stands, and its value.
std::vector<std::pair<double, double>> lowest_vertical_labels(const page_words& page) {
    const double title_top = distance_title_top(page);
    std::map<long, std::vector<std::pair<double, double>>> columns_by_x;
    for (const word& w : page.words) {
        double v;
        if (label_value(w.text, v) && w.y0 < title_top)
            columns_by_x[std::lround(w.x1 * 10)].push_back({(w.y0 + w.y1) / 2, v});
    }
    std::vector<std::pair<double, double>> lowest;
    for (auto& [x, column] : columns_by_x) {
        if (column.size() < 2) continue;
        std::sort(column.begin(), column.end());
        std::vector<std::pair<double, double>> last;  // of this column's panels
        for (const auto& [y, v] : column) {
            if (!last.empty() && v <= last.back().second) last.clear();
            last.push_back({y, v});
        }
        if (last.size() >= 2 && (lowest.empty() || last.back().first > lowest.back().first))
            lowest = last;
    }
    return lowest;
}

// The depth panel's exaggeration as its labels' places give it: pt per
// depth unit down the lowest panel over pt per distance unit.
double measured_exaggeration(const page_words& page) {
    const auto down = lowest_vertical_labels(page);
    const std::vector<distance_label> across = distance_labels(page);
    if (down.size() < 2 || across.size() < 2) return 0;
    const double v_scale =
        (down.back().first - down.front().first) / (down.back().second - down.front().second);
    const double x_scale = (across.back().centre - across.front().centre) /
                           (across.back().value - across.front().value);
    return v_scale / x_scale;
}

// "(a)", "(b)" of each panel, top to bottom, inside its frame at the top
// left: right of the vertical labels, just under the panel's 0.
void expect_panel_letters(const page_words& page, size_t panels) {
    // The panels' zeros, at their tops, end where all vertical labels end.
    std::vector<const word*> zeros;
    for (const word& w : page.words) {
        double v;
        if (label_value(w.text, v) && v == 0) zeros.push_back(&w);
    }
    std::sort(zeros.begin(), zeros.end(), [](auto a, auto b) { return a->y0 < b->y0; });
    if (zeros.empty()) return;
    const double labels_right = zeros.front()->x1;
    std::erase_if(zeros, [&](const word* w) { return std::fabs(w->x1 - labels_right) > 0.1; });
    const char* const letters[] = {"(a)", "(b)"};
    for (size_t i = 0; i < 2; ++i) {
        const auto at = std::find_if(page.words.begin(), page.words.end(),
                                     [&](const word& w) { return w.text == letters[i]; });
        if (i >= panels) {
            EXPECT_EQ(at, page.words.end()) << letters[i];
            continue;
        }
        ASSERT_NE(at, page.words.end()) << letters[i];
        ASSERT_LT(i, zeros.size());
        const double frame_top = (zeros[i]->y0 + zeros[i]->y1) / 2;
        EXPECT_GT(at->x0, labels_right + 3.5) << letters[i];
        EXPECT_LT(at->x0, labels_right + 12) << letters[i];
        EXPECT_GT(at->y0, frame_top) << letters[i];
        EXPECT_LT(at->y0, frame_top + 6) << letters[i];
    }
}

// The layouts of the test below, each a row.
struct layout_row {
    const char* name;
    const char* size;
    const char* units;
    report_content content;
    bool shifts;
    report_extents extents;
    std::string legend;
    std::string exaggeration;        // empty: none
    std::string distance;            // the labels
    std::vector<std::string> texts;  // must appear
    size_t vertical_axes;
    std::vector<std::string> names = {};  // of the horizons
    report_colour_by colour_by = report_colour_by::automatic;
    double ve = 0;  // asked for, and measured from the labels' places
    bool panel_letters = false;
    const char* caption = nullptr;      // the setting's text; nullptr: auto
    std::vector<std::string> absent{};  // must not appear
};
// The caption of a figure in km and s, after the file name.
const std::string caption_km = "v = 2 km/s + 0.5 s\u207B\u00B9 \u00B7 z 2023-11-14 22:13:20 UTC";
const layout_row layout_rows[] = {
    {"two panels",
     "16x10cm",
     "km,s",
     {true, true, true},
     false,
     synthetic_extents,
     "as picked vertical rays migrated",
     "V.E. 1.0:1",
     "5 10 15 20",
     {"Two-way time (s)", "Depth (km)", "Distance (km)", "folds.hor " + caption_km},
     2},
    {"depth, no units, a small page",
     "9x6cm",
     nullptr,
     {false, true, false},
     true,
     synthetic_extents,
     "horizon 1 horizon 2 vertical rays",
     "V.E. 1.8:1",
     "5 10 15 20",
     {"Depth", "Distance", "v = 2 + 0.5 \u00B7 z"},
     1},
    {"time on a tall page, at steps of 2.5",
     "4x6in",
     "m,ms",
     {true, false, false},
     true,
     {0, 15, 5, 3},
     "horizon 1 horizon 2",
     "",
     "0.0 2.5 5.0 7.5 10.0 12.5 15.0",
     {"Two-way time (ms)", "Distance (m)"},
     1},
    {"both depths with shifts on a wide page",
     "24x6cm",
     "km,s",
     {false, true, true},
     true,
     synthetic_extents,
     "vertical rays migrated migration shift",
     "V.E. 0.68:1",
     "5 10 15 20",
     {"Depth (km)", "Distance (km)"},
     1},
    {"migrated alone with shifts on, from \u221210 km",
     "16x10cm",
     "km,s",
     {false, false, true},
     true,
     {-10, 22, 5, 3},
     "horizon 1 horizon 2 migrated",
     "V.E. 3.4:1",
     "\u221210 \u22125 0 5 10 15 20",
     {},
     1},
    {"a narrow page, the caption in smaller type",
     "1.4x5in",
     "km,s",
     {false, true, false},
     false,
     synthetic_extents,
     "horizon 1 horizon 2 vertical rays",
     "V.E. 15:1",
     "5 10 15 20",
     {"folds.hor " + caption_km},
     1},
    {"named horizons in two panels, one unnamed",
     "16x10cm",
     "km,s",
     {true, false, true},
     false,
     synthetic_extents,
     "Top Chalk horizon 2 migrated",
     "V.E. 1.0:1",
     "5 10 15 20",
     {},
     2,
     {"Top Chalk", ""}},
    {"both depths coloured by horizon on a single-column page",
     "8x6cm",
     "km,s",
     {false, true, true},
     false,
     synthetic_extents,
     "Base Tertiary Top Chalk vertical rays migrated",
     "V.E. 2.0:1",
     "5 10 15 20",
     {},
     1,
     {"Base Tertiary", "Top Chalk"},
     report_colour_by::horizon},
    {"time by representation though two horizons",
     "16x10cm",
     "km,s",
     {true, false, false},
     false,
     synthetic_extents,
     "as picked",
     "",
     "5 10 15 20",
     {},
     1,
     {"Base Tertiary", "Top Chalk"},
     report_colour_by::representation},
    {"both depths at a true 1:1 on a single-column page",
     "8.5x6cm",
     "km,s",
     {false, true, true},
     false,
     synthetic_extents,
     "vertical rays migrated",
     "V.E. 1:1",
     "5 10 15 20",
     {"folds.hor"},
     1,
     {},
     report_colour_by::automatic,
     1},
    {"two panels at 2:1 with their letters and a caption given",
     "16x12cm",
     "km,s",
     {true, false, true},
     false,
     synthetic_extents,
     "horizon 1 horizon 2 migrated",
     "V.E. 2:1",
     "5 10 15 20",
     {"Line 12, interpreted 2026"},
     2,
     {},
     report_colour_by::automatic,
     2,
     true,
     "Line 12, interpreted 2026",
     {"folds.hor", "UTC"}},
    {"depth at 0.5:1 on a wide page without a caption",
     "24x6cm",
     "km,s",
     {false, true, false},
     false,
     {0, 12, 6, 4},
     "horizon 1 horizon 2 vertical rays",
     "V.E. 0.5:1",
     "0 2 4 6 8 10 12",
     {},
     1,
     {},
     report_colour_by::automatic,
     0.5,
     true,
     "none",
     {"folds.hor", "UTC"}},
};

}  // namespace

// Every label and title is text on the page, apart from every other; the
// legend names what is drawn and only that, the depth panel says its
// exaggeration (the frame's pt per depth unit over its pt per distance unit),
// the distance labels stand centred on their ticks at true positions, with
// the minus sign U+2212, the vertical ones count from 0 down, each axis at a
// nice step; the caption stays on the page, in smaller type where it must.
TEST(report_figure, texts_are_on_the_page_apart_and_labels_step_nicely) {
    for (const layout_row& r : layout_rows) {
        SCOPED_TRACE(r.name);
        report_settings s;
        ASSERT_TRUE(parse_report_size("HZPLOT_SIZE", r.size, s).ok());
        if (r.units != nullptr) {
            ASSERT_TRUE(parse_report_units("HZPLOT_UNITS", r.units, s).ok());
        }
        s.shifts = r.shifts;
        s.colour_by = r.colour_by;
        s.ve = r.ve;
        s.panel_letters = r.panel_letters;
        if (r.caption != nullptr) {
            ASSERT_TRUE(parse_report_caption("", r.caption, s).ok());
        }
        const std::string pdf = figure_path(std::string(r.name) + ".pdf");
        const std::string svg = figure_path(std::string(r.name) + ".svg");
        for (const auto& [format, path] :
             {std::pair{report_format::pdf, pdf}, {report_format::svg, svg}}) {
            const result made = make_folds_figure(s, r.content, format, path, r.extents, r.names);
            ASSERT_TRUE(made.ok()) << made.message;
        }
        const page_words page = words_of(pdf);
        ASSERT_NEAR(page.width, s.width, 0.01);
        ASSERT_NEAR(page.height, s.height, 0.01);

        const std::string all = text_of(page);
        for (const std::string& t : r.texts) {
            EXPECT_NE(all.find(t), std::string::npos) << "no \"" << t << "\" in: " << all;
        }
        for (const std::string& t : r.absent) {
            EXPECT_EQ(all.find(t), std::string::npos) << "\"" << t << "\" in: " << all;
        }
        EXPECT_EQ(legend_of(page), r.legend);
        EXPECT_EQ(exaggeration_of(page), r.exaggeration);
        expect_inside_and_apart(page);

        const std::vector<distance_label> labels = distance_labels(page);
        const std::vector<double> ticks = distance_major_ticks(read_bytes(svg));
        std::string texts;
        std::vector<double> values;
        for (const distance_label& l : labels) {
            texts += (texts.empty() ? "" : " ") + l.text;
            values.push_back(l.value);
        }
        EXPECT_EQ(texts, r.distance);
        EXPECT_TRUE(nice_sequence(values));
        ASSERT_EQ(ticks.size(), labels.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_NEAR(labels[i].centre, ticks[i], 0.25) << "the label " << labels[i].text;
        }
        // A panel made flat by the exaggeration asked for has fewer labels.
        EXPECT_EQ(expect_vertical_axes_step_nicely(page, r.ve > 0 ? 2 : 4), r.vertical_axes);
        if (r.ve > 0) {
            EXPECT_NEAR(measured_exaggeration(page) / r.ve, 1, 0.005);
        }
        expect_panel_letters(page, r.panel_letters ? r.vertical_axes : 0);
    }
}

TEST(report_figure, pdf_embeds_dejavu_sans_on_a_page_of_the_size_asked) {
    const std::pair<const char*, const char*> sizes[] = {
        {"16x10cm", "Page size:       453.543 x 283.465 pts"},
        {"160x100mm", "Page size:       453.543 x 283.465 pts"},
        {"6x4in", "Page size:       432 x 288 pts"},
        {"500x300pt", "Page size:       500 x 300 pts"},
    };
    for (auto [size, expected] : sizes) {
        report_settings s = km_and_s();
        ASSERT_TRUE(parse_report_size("HZPLOT_SIZE", size, s).ok());
        const std::string pdf = figure_path("size.pdf");
        ASSERT_TRUE(make_folds_figure(s, {false, true, false}, report_format::pdf, pdf).ok());
        EXPECT_NE(command_output("pdfinfo '" + pdf + "'").find(expected), std::string::npos)
            << size;
        const std::string fonts = command_output("pdffonts '" + pdf + "'");
        EXPECT_TRUE(
            std::regex_search(fonts, std::regex(R"re([A-Z]{6}\+DejaVuSans\s.*\syes\s+yes\s)re")))
            << fonts;
    }
}

// The resolution a PNG states, as libpng reads it: pixels per metre across
// and down, and whether the unit is the metre; all 0 where there is none.
struct png_resolution {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
};
png_resolution resolution_of(const std::string& path) {
    png_resolution r;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_get_pHYs(png, info, &r.x, &r.y, &r.unit);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return r;
}

TEST(report_figure, png_is_the_page_at_the_dpi) {
    struct row {
        const char* size;
        int dpi;
        int width, height;
        png_uint_32 per_metre;
    };
    for (const row& r :
         {row{"16x10cm", 300, 1890, 1181, 11811}, row{"6x4in", 72, 432, 288, 2835}}) {
        report_settings s = km_and_s();
        s.dpi = r.dpi;
        ASSERT_TRUE(parse_report_size("HZPLOT_SIZE", r.size, s).ok());
        const std::string png = figure_path("size.png");
        ASSERT_TRUE(make_folds_figure(s, {true, true, true}, report_format::png, png).ok());
        const rgb_image image = read_png_rgb(png);
        EXPECT_EQ(image.width, r.width) << r.size;
        EXPECT_EQ(image.height, r.height) << r.size;
        // It states its resolution, so that it is placed at its size.
        const png_resolution stated = resolution_of(png);
        EXPECT_EQ(stated.x, r.per_metre) << r.dpi;
        EXPECT_EQ(stated.y, r.per_metre) << r.dpi;
        EXPECT_EQ(stated.unit, PNG_RESOLUTION_METER) << r.dpi;
        int status = -1;
        command_output("pngfix -q '" + png + "'", &status);
        EXPECT_EQ(status, 0) << "pngfix finds the file sound";
    }
}

// The same inputs give the same bytes, and the files are dated by the stamp.
TEST(report_figure, same_inputs_give_the_same_bytes) {
    for (auto [ext, format] :
         {std::pair{"pdf", report_format::pdf}, std::pair{"svg", report_format::svg},
          std::pair{"eps", report_format::eps}, std::pair{"png", report_format::png}}) {
        const std::string first = figure_path(std::string("first.") + ext);
        const std::string second = figure_path(std::string("second.") + ext);
        report_settings s = km_and_s();
        s.shifts = true;
        ASSERT_TRUE(make_folds_figure(s, {true, true, true}, format, first).ok());
        ASSERT_TRUE(make_folds_figure(s, {true, true, true}, format, second).ok());
        const std::string bytes = read_bytes(first);
        EXPECT_GT(bytes.size(), 1000u) << ext;
        EXPECT_TRUE(bytes == read_bytes(second)) << ext;
        if (format == report_format::pdf) {
            EXPECT_NE(bytes.find("/CreationDate (20231114221320"), std::string::npos);
        }
        if (format == report_format::eps) {
            EXPECT_NE(bytes.find("%%CreationDate: Tue Nov 14 22:13:20 2023"), std::string::npos);
        }
    }
}

// A legend entry's line as a greyscale rendering at 300 dpi shows it: its
// darkest grey and the part of its length inked.
struct legend_sample_seen {
    std::string label;
    double grey, inked;
};

std::vector<legend_sample_seen> legend_samples(const rgb_image& image, const page_words& page) {
    const double px = 300 / 72.0;
    std::vector<legend_sample_seen> samples;
    std::vector<word> row;  // the legend's, the page's first
    for (const word& w : page.words) {
        if (w.y0 < 12) row.push_back(w);
    }
    std::sort(row.begin(), row.end(), [](const word& a, const word& b) { return a.x0 < b.x0; });
    for (size_t i = 0; i < row.size(); ++i) {
        const word& w = row[i];
        // A label's first word, after its sample.
        if (w.x0 - (i > 0 ? row[i - 1].x1 : 0) < legend_sample) continue;
        // The sample ends legend_sample_gap before its label; the row of
        // its darkest pixels is its middle.
        const int x0 = static_cast<int>((w.x0 - legend_sample_gap - legend_sample + 1) * px);
        const int x1 = static_cast<int>((w.x0 - legend_sample_gap - 1) * px);
        int best_row = -1;
        double best = 256;
        for (int y = static_cast<int>(w.y0 * px); y < static_cast<int>(w.y1 * px); ++y) {
            double sum = 0;
            for (int x = x0; x < x1; ++x) sum += image.at(x, y) & 255;
            if (sum / (x1 - x0) < best) best = sum / (x1 - x0), best_row = y;
        }
        if (best > 250) continue;  // no sample: a word of a label
        int inked = 0, darkest = 255;
        for (int x = x0; x < x1; ++x) {
            const int grey = static_cast<int>(image.at(x, best_row) & 255);
            darkest = std::min(darkest, grey);
            inked += grey < 230;
        }
        samples.push_back(
            {w.text, static_cast<double>(darkest), static_cast<double>(inked) / (x1 - x0)});
    }
    return samples;
}

// Printed in grey, the lines of every legend can be told apart: each pair
// differs in its grey by a fifth of the scale or in how much of its length
// is inked (solid against dashed). Rendered by poppler in greyscale.
TEST(report_figure, legend_lines_differ_in_grey) {
    struct row {
        const char* name;
        report_content content;
        bool shifts;
        report_colour_by colour_by;
        size_t entries;
    };
    const row rows[] = {
        {"the representations, with shifts",
         {true, true, true},
         true,
         report_colour_by::representation,
         4},
        {"horizons, both depths", {false, true, true}, false, report_colour_by::horizon, 4},
        {"horizons, time and migrated depth",
         {true, false, true},
         false,
         report_colour_by::automatic,
         3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        report_settings s = km_and_s();
        s.shifts = r.shifts;
        s.colour_by = r.colour_by;

        const std::string pdf = figure_path("grey.pdf");
        ASSERT_TRUE(make_folds_figure(s, r.content, report_format::pdf, pdf).ok());
        const std::string stem = figure_path("grey");
        ASSERT_EQ(
            command_output("pdftoppm -gray -png -r 300 -singlefile '" + pdf + "' '" + stem + "'"),
            "");
        const rgb_image image = read_png_rgb(stem + ".png");
        ASSERT_GT(image.width, 0);
        const std::vector<legend_sample_seen> samples = legend_samples(image, words_of(pdf));
        ASSERT_EQ(samples.size(), r.entries);
        for (size_t i = 0; i < samples.size(); ++i) {
            for (size_t k = i + 1; k < samples.size(); ++k) {
                const legend_sample_seen &a = samples[i], &b = samples[k];
                EXPECT_TRUE(std::fabs(a.grey - b.grey) >= 25 ||
                            std::fabs(a.inked - b.inked) >= 0.15)
                    << a.label << " (grey " << a.grey << ", inked " << a.inked << ") and "
                    << b.label << " (grey " << b.grey << ", inked " << b.inked << ")";
            }
        }
    }
}

// Among the nice steps giving 4 to 8 labels, one that labels both ends where
// they are multiples of it; labels in decimals, or as a multiple of a power
// of ten at any magnitude, never the digits of a double's binary value.
TEST(report_ticks, labels_reach_the_ends_and_stay_round_at_any_magnitude) {
    const struct {
        double lo, hi;
        const char* labels;
    } rows[] = {
        {0, 12, "0 2 4 6 8 10 12"},
        {0, 15, "0.0 2.5 5.0 7.5 10.0 12.5 15.0"},
        {2, 22, "5 10 15 20"},
        {-3, 3, "\u22123 \u22122 \u22121 0 1 2 3"},
        {0, 1e30,
         "0 2 \u00D7 10\u00B2\u2079 4 \u00D7 10\u00B2\u2079 6 \u00D7 10\u00B2\u2079 8 \u00D7 "
         "10\u00B2\u2079 1 \u00D7 10\u00B3\u2070"},
        {-1e30, 1e30,
         "\u22121 \u00D7 10\u00B3\u2070 \u22125 \u00D7 10\u00B2\u2079 0 5 \u00D7 10\u00B2\u2079 1 "
         "\u00D7 10\u00B3\u2070"},
        {0, 3e-12,
         "0 5 \u00D7 10\u207B\u00B9\u00B3 1 \u00D7 10\u207B\u00B9\u00B2 1.5 \u00D7 "
         "10\u207B\u00B9\u00B2 2 \u00D7 10\u207B\u00B9\u00B2 2.5 \u00D7 10\u207B\u00B9\u00B2 3 "
         "\u00D7 10\u207B\u00B9\u00B2"},
        {0, 2.5e7,
         "0 5 \u00D7 10\u2076 1 \u00D7 10\u2077 1.5 \u00D7 10\u2077 2 \u00D7 10\u2077 2.5 \u00D7 "
         "10\u2077"},
    };
    for (const auto& r : rows) {
        const axis_ticks t = choose_ticks(r.lo, r.hi, [](const axis_ticks&) { return true; });
        std::string labels;
        for (long i = t.first; i <= t.last; ++i)
            labels += (labels.empty() ? "" : " ") + tick_text(t, i);
        EXPECT_EQ(labels, r.labels) << r.lo << " to " << r.hi;
    }
}

// Extents of 1e30 lay out a figure whose labels are short and apart.
TEST(report_ticks, a_figure_of_1e30_has_short_labels) {
    report_settings s = km_and_s();
    const std::string pdf = figure_path("huge.pdf");
    ASSERT_TRUE(
        make_folds_figure(s, {true, true, true}, report_format::pdf, pdf, {0, 1e30, 1e30, 1e30})
            .ok());
    const page_words page = words_of(pdf);
    for (const word& w : page.words) EXPECT_LT(w.text.size(), 12u) << w.text;
    EXPECT_NE(text_of(page).find("1 \u00D7 10\u00B3\u2070"), std::string::npos) << text_of(page);
    expect_inside_and_apart(page);
}

// The caption writes the velocity law's numbers as a reader would: the
// digits the file gave, in decimals or as a multiple of a power of ten.
TEST(report_figure, caption_numbers_read_as_written) {
    const struct {
        double v_zero, k;
        const char* law;
    } rows[] = {
        {2000, 0.0006, "v = 2000 m/s + 0.0006 s\u207B\u00B9 \u00B7 z"},
        {1800, 6e-5, "v = 1800 m/s + 6 \u00D7 10\u207B\u2075 s\u207B\u00B9 \u00B7 z"},
        {1.5e6, -1e-7, "v = 1.5 \u00D7 10\u2076 m/s \u2212 10\u207B\u2077 s\u207B\u00B9 \u00B7 z"},
        {0.5, 2.5, "v = 0.5 m/s + 2.5 s\u207B\u00B9 \u00B7 z"},
    };
    for (const auto& r : rows) {
        report_settings s;
        ASSERT_TRUE(parse_report_units("", "m,s", s).ok());
        ASSERT_TRUE(report_begin(s, {0, 10, 5, 3}, {false, true, false}).ok());
        report_caption("line.hor", static_cast<float>(r.v_zero), static_cast<float>(r.k),
                       synthetic_stamp);
        const std::string pdf = figure_path("caption.pdf");
        ASSERT_TRUE(report_finish(report_format::pdf, pdf).ok());
        const std::string text = command_output("pdftotext '" + pdf + "' -");
        EXPECT_NE(text.find(r.law), std::string::npos) << r.law << " in\n" << text;
    }
}

// On a single-column page of 8 × 6 cm every combination of what is drawn and
// of the switches lays out, its text on the page and apart: smaller type and
// fewer labels where they must be.
TEST(report_figure, every_combination_fits_a_single_column) {
    const report_content contents[] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, false},
        {true, false, true},  {false, true, true},  {true, true, true},
    };
    for (const report_content& content : contents) {
        for (const bool all_on : {false, true}) {
            for (const double ve : {0.0, 1.0}) {
                SCOPED_TRACE(std::string(content.time ? "t" : "") +
                             (content.unmigrated ? "u" : "") + (content.migrated ? "m" : "") +
                             (all_on ? " all on" : "") + (ve > 0 ? " at 1:1" : ""));
                report_settings s = km_and_s();
                ASSERT_TRUE(parse_report_size("", "8x6cm", s).ok());
                s.shifts = s.panel_letters = all_on;
                s.colour_by = all_on ? report_colour_by::horizon : report_colour_by::automatic;
                s.ve = ve;
                const std::string pdf = figure_path("single column.pdf");
                const result made = make_folds_figure(s, content, report_format::pdf, pdf,
                                                      synthetic_extents, {"Base Tertiary", ""});
                ASSERT_TRUE(made.ok()) << made.message;
                const page_words page = words_of(pdf);
                expect_inside_and_apart(page);
                if (ve > 0 && (content.unmigrated || content.migrated)) {
                    EXPECT_NEAR(measured_exaggeration(page), 1, 0.005);
                }
            }
        }
    }
}

// A mark stands where its distance and depth are: the centre of its
// marker's ink at 300 dpi is the page point the layout gives it, to a
// tenth of a pixel; its label beside it, its name in the legend.
TEST(report_figure, marks_land_at_their_pixels) {
    report_settings s = km_and_s();
    ASSERT_TRUE(
        parse_report_marks("tops.csv", "# legend: Well 7 tops\nx,depth,label\n12,2,Top A\n", s)
            .ok());
    const report_content content{false, true, false};
    const std::string png = figure_path("marks.png"), pdf = figure_path("marks.pdf");
    ASSERT_TRUE(make_folds_figure(s, content, report_format::png, png).ok());
    ASSERT_TRUE(make_folds_figure(s, content, report_format::pdf, pdf).ok());
    page_layout layout;
    ASSERT_TRUE(canvas_load().ok());
    canvas* measure = canvas_for_measuring();
    ASSERT_TRUE(lay_out(s, synthetic_extents, content, {2}, measure, layout).ok());
    ASSERT_EQ(canvas_close(measure), "");
    const panel& p = layout.depth;
    const double px = 300 / 72.0;
    const double x = (p.x + (12 - layout.lo) * p.width / (layout.hi - layout.lo)) * px;
    const double y = (p.y + 2 * p.height / p.v_max) * px;
    const rgb_image image = read_png_rgb(png);
    ASSERT_GT(image.width, 0);
    double sum = 0, sum_x = 0, sum_y = 0;
    const int reach = static_cast<int>(3 * px);
    for (int j = static_cast<int>(y) - reach; j <= static_cast<int>(y) + reach; ++j) {
        for (int i = static_cast<int>(x) - reach; i <= static_cast<int>(x) + reach; ++i) {
            const double ink = 255 - static_cast<double>(image.at(i, j) & 255);
            sum += ink, sum_x += ink * (i + 0.5), sum_y += ink * (j + 0.5);
        }
    }
    ASSERT_GT(sum, 0);
    EXPECT_NEAR(sum_x / sum, x, 0.1);
    EXPECT_NEAR(sum_y / sum, y, 0.1);
    const page_words page = words_of(pdf);
    const auto top_a = std::find_if(page.words.begin(), page.words.end(),
                                    [](const word& w) { return w.text == "Top"; });
    ASSERT_NE(top_a, page.words.end());
    EXPECT_NEAR(top_a->x0, x / px + marker_size + marker_gap, 0.5);
    EXPECT_NE(legend_of(page).find("Well 7 tops"), std::string::npos) << legend_of(page);
}

// Names that no page could take in its legend leave the legend of the
// representations, which the page took before the horizons were in: the
// figure is still made, never refused after the listing.
TEST(report_figure, names_too_long_for_the_page_leave_the_representations_legend) {
    report_settings s = km_and_s();
    ASSERT_TRUE(parse_report_size("", "8x6cm", s).ok());
    const std::string pdf = figure_path("long names.pdf");
    const std::string name(300, 'N');
    ASSERT_TRUE(make_folds_figure(s, {false, false, true}, report_format::pdf, pdf,
                                  synthetic_extents, {name, name})
                    .ok());
    const page_words page = words_of(pdf);
    EXPECT_EQ(legend_of(page), "migrated");
    expect_inside_and_apart(page);
}
