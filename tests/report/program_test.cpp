// The report figure through the built program: HZPLOT_FIGURE=report on a
// horizon file written as a user would (folds.hor: km and s, a syncline
// above an anticline), read back with poppler's tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/gfx/rgb_image.h"
#include "tests/run_binary.h"

namespace {

const std::string folds = std::string(HZPLOT_SOURCE_DIR) + "/tests/report/folds.hor";

using environment = std::vector<std::pair<std::string, std::string>>;

// The report figure's run: the date fixed, the rest as given.
environment report(environment more) {
    more.insert(more.begin(), {{"HZPLOT_FIGURE", "report"}, {"SOURCE_DATE_EPOCH", "0"}});
    return more;
}

std::string command_output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return out;
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> png_size(const std::string& bytes) {
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes.at(i));
        return v;
    };
    return {word(16), word(20)};
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    return names;
}

TEST(report_run, pdf_has_titles_with_units_two_panels_and_the_page_asked_for) {
    const std::string dir = make_temp_dir();
    const run_result r =
        run_hzplot({folds, "-t", "-u"}, {.env = report({{"HZPLOT_DEVICE", "pdf:figure.pdf"},
                                                        {"HZPLOT_UNITS", "km,s"},
                                                        {"HZPLOT_SIZE", "160x120mm"}}),
                                         .directory = dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "hzplot: plot written to figure.pdf\n");
    const std::string text = command_output("pdftotext '" + dir + "/figure.pdf' -");
    for (const char* title :
         {"Distance (km)", "Two-way time (s)", "Depth (km)", "horizon 1", "horizon 2",
          "vertical rays", "v = 2 km/s + 0.4 s\u207B\u00B9 \u00B7 z", "1970-01-01 00:00:00 UTC"})
        EXPECT_NE(text.find(title), std::string::npos) << title << " in\n" << text;
    EXPECT_EQ(text.find("migrated"), std::string::npos) << "no -m, no migrated entry";
    const std::string info = command_output("pdfinfo '" + dir + "/figure.pdf'");
    EXPECT_NE(info.find("Page size:       453.543 x 340.157 pts"), std::string::npos) << info;
}

TEST(report_run, png_is_the_default_page_at_300_dpi_and_auto_writes_a_pdf) {
    const std::string dir = make_temp_dir();
    const run_result png = run_hzplot(
        {folds, "-m"}, {.env = report({{"HZPLOT_DEVICE", "png:figure.png"}}), .directory = dir});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png_size(read_file(dir + "/figure.png")), std::make_pair(1890u, 1181u));
    // The chunk after the header states the resolution; the screen figure's
    // PNG, whose pixels have no size, keeps its bytes without one.
    EXPECT_EQ(read_file(dir + "/figure.png").substr(33 + 4, 4), "pHYs");
    const run_result screen = run_hzplot(
        {folds, "-m"}, {.env = {{"SOURCE_DATE_EPOCH", "0"}, {"HZPLOT_DEVICE", "png:screen.png"}},
                        .directory = dir});
    ASSERT_EQ(screen.status, 0) << screen.err;
    EXPECT_EQ(read_file(dir + "/screen.png").find("pHYs"), std::string::npos);

    // auto, or no device set, writes the PDF named as auto names its image,
    // even where a display is named: report figures are files.
    for (const char* device : {"", "auto"}) {
        std::filesystem::remove(dir + "/folds.pdf");
        const run_result r = run_hzplot(
            {folds, "-m"},
            {.env = report({{"DISPLAY", ":0"}, {"HZPLOT_DEVICE", device}}), .directory = dir});
        ASSERT_EQ(r.status, 0) << device << ": " << r.err;
        EXPECT_EQ(r.err, "hzplot: plot written to folds.pdf\n") << device;
        EXPECT_EQ(read_file(dir + "/folds.pdf").substr(0, 5), "%PDF-") << device;
    }
    EXPECT_FALSE(file_exists(dir + "/folds.png"));
}

// The command line's settings reach the figure: the page and resolution of
// --size and --dpi, and the colours of --palette, over their variables.
TEST(report_run, options_reach_the_figure) {
    const std::string dir = make_temp_dir();
    const run_result sized = run_hzplot(
        {folds, "-m", "--size=6x4in", "--dpi", "100", "--device=png:f.png"},
        {.env = report({{"HZPLOT_SIZE", "16x10cm"}, {"HZPLOT_DPI", "300"}}), .directory = dir});
    ASSERT_EQ(sized.status, 0) << sized.err;
    EXPECT_EQ(png_size(read_file(dir + "/f.png")), std::make_pair(600u, 400u));

    std::string figures[3];
    const environment palettes[] = {{{"HZPLOT_PALETTE", "screen"}},
                                    {{"HZPLOT_PALETTE", "paper"}},
                                    {{"HZPLOT_PALETTE", "paper"}}};
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> args = {folds, "-m", "--device=svg:f.svg"};
        if (i == 2) args.push_back("--palette=screen");
        const run_result r = run_hzplot(args, {.env = report(palettes[i]), .directory = dir});
        ASSERT_EQ(r.status, 0) << r.err;
        figures[i] = read_file(dir + "/f.svg");
    }
    EXPECT_TRUE(figures[0] != figures[1]);
    EXPECT_TRUE(figures[2] == figures[0]) << "--palette=screen over HZPLOT_PALETTE=paper";
}

// The device in force takes the screen figure's forms: a format alone names
// the file for the horizon file, --device wins over HZPLOT_DEVICE, and
// pdf:- puts exactly one PDF on standard output, the prompt going to the
// error stream.
TEST(report_run, devices_take_the_screen_figures_forms) {
    const std::string dir = make_temp_dir();
    for (const char* format : {"pdf", "svg", "eps", "png"}) {
        const run_result r = run_hzplot({folds, "-m", std::string("--device=") + format},
                                        {.env = report({}), .directory = dir});
        ASSERT_EQ(r.status, 0) << format << ": " << r.err;
        EXPECT_EQ(r.err, "hzplot: plot written to folds." + std::string(format) + "\n");
    }
    EXPECT_EQ(read_file(dir + "/folds.png").substr(1, 3), "PNG");
    EXPECT_EQ(read_file(dir + "/folds.eps").substr(0, 4), "%!PS");

    const run_result piped = run_hzplot(
        {folds, "-m", "-o", "--device", "pdf:-"},
        {.input = "f.lst\n", .env = report({{"HZPLOT_DEVICE", "png:no.png"}}), .directory = dir});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err,
              "\n\n\tEnter name of output file...\nhzplot: plot written to standard output\n");
    EXPECT_FALSE(file_exists(dir + "/no.png"));
    EXPECT_TRUE(file_exists(dir + "/f.lst"));
    EXPECT_EQ(piped.out.substr(0, 5), "%PDF-");
    EXPECT_EQ(piped.out.find("%%EOF\n"), piped.out.size() - 6) << "one PDF and nothing after it";
    write_file(dir + "/piped.pdf", piped.out);
    EXPECT_NE(command_output("pdfinfo '" + dir + "/piped.pdf'").find("Pages:           1"),
              std::string::npos);
    EXPECT_TRUE(read_file(dir + "/folds.pdf") == piped.out) << "the bytes of the file";
}

struct refusal {
    const char* what;
    environment env;
    std::string err;
    friend void PrintTo(const refusal& c, std::ostream* os) { *os << c.what; }
};

class report_settings_refused : public testing::TestWithParam<refusal> {};

// Every refusal comes before the prompt and before any file is written.
TEST_P(report_settings_refused, before_anything_is_written) {
    const refusal& c = GetParam();
    const std::string dir = make_temp_dir();
    const run_result r = run_hzplot({folds, "-m", "-o"},
                                    {.input = "out.lst\n", .env = report(c.env), .directory = dir});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err + "\n") << c.what;
    EXPECT_TRUE(files_in(dir).empty()) << c.what;
}

const std::string report_files =
    " cannot take the report figure: report figures are files; give pdf:PATH, svg:PATH, "
    "eps:PATH, png:PATH or auto";

INSTANTIATE_TEST_SUITE_P(
    strict, report_settings_refused,
    testing::Values(
        refusal{"a figure of no known kind",
                {{"HZPLOT_FIGURE", "paper"}},
                "hzplot: HZPLOT_FIGURE=\"paper\": give screen or report"},
        refusal{"a size without a unit",
                {{"HZPLOT_SIZE", "16x10"}},
                "hzplot: HZPLOT_SIZE=\"16x10\": give a width and a height with a unit, such as "
                "16x10cm"},
        refusal{"one unit",
                {{"HZPLOT_UNITS", "km"}},
                "hzplot: HZPLOT_UNITS=\"km\": give the distance unit and the time unit in "
                "letters, such as km,s"},
        refusal{"a resolution of nothing",
                {{"HZPLOT_DPI", "0"}},
                "hzplot: HZPLOT_DPI=\"0\": give dots per inch, a whole number from 30 to 2400, "
                "such as 300"},
        refusal{"a line width in words",
                {{"HZPLOT_LINE_WIDTH", "thin"}},
                "hzplot: HZPLOT_LINE_WIDTH=\"thin\": give the width in points, from 0.05 to 10, "
                "such as 0.75"},
        refusal{"shifts neither on nor off",
                {{"HZPLOT_SHIFTS", "yes"}},
                "hzplot: HZPLOT_SHIFTS=\"yes\": give on or off"},
        refusal{"colours by nothing known",
                {{"HZPLOT_COLOUR_BY", "rainbow"}},
                "hzplot: HZPLOT_COLOUR_BY=\"rainbow\": give auto, representation or horizon"},
        refusal{"an exaggeration of nothing",
                {{"HZPLOT_VE", "0"}},
                "hzplot: HZPLOT_VE=\"0\": give auto or the vertical exaggeration, from 0.01 to "
                "100, such as 1"},
        refusal{"panel letters neither on nor off",
                {{"HZPLOT_PANEL_LETTERS", "abc"}},
                "hzplot: HZPLOT_PANEL_LETTERS=\"abc\": give on or off"},
        refusal{"a palette of no known name",
                {{"HZPLOT_PALETTE", "blue"}},
                "hzplot: HZPLOT_PALETTE=\"blue\": give paper or screen"},
        refusal{"the window",
                {{"HZPLOT_DEVICE", "window"}},
                "hzplot: HZPLOT_DEVICE=\"window\"" + report_files},
        refusal{"memory",
                {{"HZPLOT_DEVICE", "memory"}},
                "hzplot: HZPLOT_DEVICE=\"memory\"" + report_files}),
    [](const testing::TestParamInfo<refusal>& info) {
        return "case_" + std::to_string(info.index);
    });

// The listing, both streams and the status are the same whichever figure is
// drawn: a figure written, one refused for the file it would overwrite, and
// one in no directory, refused before the listing's lines.
TEST(report_run, listing_messages_and_status_do_not_depend_on_the_figure) {
    struct row {
        const char* device;
        int status;
        bool listed;
    };
    for (const row& w : {row{"pdf:f.pdf", 0, true}, row{"pdf:folds.hor", 1, false},
                         row{"pdf:no/f.pdf", 1, false}}) {
        run_result runs[2];
        std::string listings[2];
        for (int report_figure = 0; report_figure < 2; ++report_figure) {
            const std::string dir = make_temp_dir();
            std::filesystem::copy_file(folds, dir + "/folds.hor");
            environment env = {{"SOURCE_DATE_EPOCH", "0"}, {"HZPLOT_DEVICE", w.device}};
            if (report_figure) env = report(env);
            runs[report_figure] = run_hzplot(
                {"folds.hor", "-m", "-o"}, {.input = "folds.lst\n", .env = env, .directory = dir});
            listings[report_figure] = read_file(dir + "/folds.lst");
            if (w.status == 0) {
                EXPECT_EQ(read_file(dir + "/f.pdf").substr(0, 5), "%PDF-") << report_figure;
            }
        }
        EXPECT_EQ(runs[0].status, w.status) << w.device << ": " << runs[0].err;
        EXPECT_EQ(runs[1].status, runs[0].status) << w.device;
        EXPECT_EQ(runs[1].out, runs[0].out) << w.device;
        EXPECT_EQ(runs[1].err, runs[0].err) << w.device;
        EXPECT_EQ(listings[0].empty(), !w.listed) << w.device;
        EXPECT_EQ(listings[1], listings[0]) << w.device;
    }
}

// The report figure is written as the screen figure's image is: under a
// temporary name beside it, renamed once whole, so that a hard link to the
// old file keeps the old bytes and nothing else is left; the file replaced
// keeps its permission bits; a name of 255 bytes, the longest a directory
// takes, is written too.
TEST(report_run, the_figure_is_written_as_the_screen_figures_image) {
    const std::string longest = std::string(251, 'n') + ".pdf";
    for (const char* figure : {"screen", "report"}) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/kept.pdf", "the old bytes");
        ASSERT_EQ(chmod((dir + "/kept.pdf").c_str(), 0600), 0);
        ASSERT_EQ(link((dir + "/kept.pdf").c_str(), (dir + "/link.pdf").c_str()), 0);
        for (const std::string& name : {std::string("kept.pdf"), longest}) {
            const run_result r = run_hzplot(
                {folds, "-m", "--device=pdf:" + name},
                {.env = {{"HZPLOT_FIGURE", figure}, {"SOURCE_DATE_EPOCH", "0"}}, .directory = dir});
            EXPECT_EQ(r.status, 0) << figure << ": " << r.err;
            EXPECT_EQ(r.err, "hzplot: plot written to " + name + "\n") << figure;
            EXPECT_EQ(read_file(dir + "/" + name).substr(0, 5), "%PDF-") << figure;
        }
        struct stat info;
        ASSERT_EQ(stat((dir + "/kept.pdf").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << figure;
        EXPECT_EQ(read_file(dir + "/link.pdf"), "the old bytes") << figure;
        std::vector<std::string> left = files_in(dir);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"kept.pdf", "link.pdf", longest})) << figure;
        // A device written in place that takes no bytes: the lines' write fails.
        const run_result full = run_hzplot(
            {folds, "-t", "--device=pdf:/dev/full"},
            {.env = {{"HZPLOT_FIGURE", figure}, {"SOURCE_DATE_EPOCH", "0"}}, .directory = dir});
        EXPECT_EQ(full.status, 1) << figure;
        EXPECT_EQ(full.err,
                  "hzplot: cannot write the image \"/dev/full\": No space left on device\n")
            << figure;
    }
}

// With shifts on, the run pairs each unmigrated segment with its migrated
// one: light grey connectors stand beside the legend's line, and only then.
TEST(report_run, shifts_connect_the_depths_only_when_on) {
    const std::string dir = make_temp_dir();
    const std::regex grey_path(
        R"re(<path style="[^"]*stroke:rgb\(69.019608%,69.019608%,69.019608%\)[^"]*" d="([^"]*)")re");
    for (const char* shifts : {"on", "off"}) {
        const run_result r =
            run_hzplot({folds, "-u", "-m"},
                       {.env = report({{"HZPLOT_DEVICE", "svg:f.svg"}, {"HZPLOT_SHIFTS", shifts}}),
                        .directory = dir});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = read_file(dir + "/f.svg");
        size_t lines = 0;  // the legend's and the connectors
        for (auto i = std::sregex_iterator(svg.begin(), svg.end(), grey_path);
             i != std::sregex_iterator(); ++i) {
            const std::string d = (*i)[1];
            lines += static_cast<size_t>(std::count(d.begin(), d.end(), 'M'));
        }
        if (std::string(shifts) == "on") {
            EXPECT_GE(lines, 4u);
        } else {
            EXPECT_EQ(lines, 0u);
        }
    }
}

// The segments reach the figure in file order however many threads are
// asked for: the file is the same byte for byte.
TEST(report_run, threads_asked_for_change_nothing) {
    const std::string dir = make_temp_dir();
    std::string big = "2.0 0.4\n6 12 0 4\n";
    char record[40];
    for (int h = 0; h < 40; ++h) {
        big += "1 0 0\n";
        for (int i = 0; i <= 120; ++i) {
            std::snprintf(record, sizeof record, "0 %.1f %.2f\n", i * 0.1,
                          0.5 + h * 0.08 + (i % 7) * 0.01);
            big += record;
        }
    }
    big += "-1 0 0\n";
    write_file(dir + "/big.hor", big);
    std::string figures[2];
    for (int i = 0; i < 2; ++i) {
        const run_result r = run_hzplot({"big.hor", "-u", "-m"},
                                        {.env = report({{"HZPLOT_DEVICE", "svg:big.svg"},
                                                        {"HZPLOT_THREADS", i == 0 ? "1" : "8"},
                                                        {"HZPLOT_BLOCK_SIZE", "512"}}),
                                         .directory = dir});
        ASSERT_EQ(r.status, 0) << r.err;
        figures[i] = read_file(dir + "/big.svg");
    }
    EXPECT_GT(figures[0].size(), 1000u);
    EXPECT_TRUE(figures[1] == figures[0]);
}

// A zigzag across the whole panel, a million picks of random times: each line
// crosses the panel and all of them cross one another, which cairo's
// rasterizer took minutes over. The PNG comes within 5 s, the panel inked.
TEST(report_run, a_million_lines_across_the_panel_make_their_png_in_seconds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers take many times as long";
#endif
    const std::string dir = make_temp_dir();
    std::string zigzag = "2 0.5\n6 10 0 4\n1 0 0\n";
    uint64_t random = 1;
    char record[40];
    for (int i = 0; i < 1000000; ++i) {
        random = random * 6364136223846793005u + 1442695040888963407u;
        std::snprintf(record, sizeof record, "0 %d %.4f\n", i % 2 * 10,
                      static_cast<double>(random >> 11) * 0x1p-53 * 4);
        zigzag += record;
    }
    write_file(dir + "/zigzag.hor", zigzag + "-1 0 0\n");
    const auto start = std::chrono::steady_clock::now();
    const run_result r =
        run_hzplot({"zigzag.hor", "-t"}, {.env = report({{"HZPLOT_DEVICE", "png:zigzag.png"}}),
                                          .directory = dir,
                                          .timeout_seconds = 60});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(took.count(), 5);
    const rgb_image image = read_png_rgb(dir + "/zigzag.png");
    ASSERT_EQ(image.width, 1890);
    int inked = 0;
    for (int x = 400; x < 1400; x += 10) inked += image.at(x, 600) != 0xFFFFFF;
    EXPECT_EQ(inked, 100);
}

}  // namespace

// A horizon file's name that is not UTF-8 stands in the caption with its
// stray bytes escaped; one that is, as it is.
TEST(report_run, a_file_name_not_in_utf8_is_shown_escaped) {
    const struct {
        std::string name, shown;
    } rows[] = {
        {"Profil_S\xfc"
         "d.hor",
         "Profil_S\\xFCd.hor"},
        {"Profil_S\u00FCd.hor", "Profil_S\u00FCd.hor"},
        {"cut\xe2\x82.hor", "cut\\xE2\\x82.hor"},
    };
    for (const auto& r : rows) {
        const std::string dir = make_temp_dir();
        std::filesystem::copy_file(folds, dir + "/" + r.name);
        const run_result run = run_hzplot(
            {r.name, "-u"}, {.env = report({{"HZPLOT_DEVICE", "pdf:f.pdf"}}), .directory = dir});
        ASSERT_EQ(run.status, 0) << r.shown << ": " << run.err;
        const std::string text = command_output("pdftotext '" + dir + "/f.pdf' -");
        EXPECT_NE(text.find(r.shown), std::string::npos) << r.shown << " in\n" << text;
    }
}

// Marks from a CSV file reach the figure; a file that cannot be read, or a
// line that is no mark, ends the run before anything is written, naming the
// file and the line.
TEST(report_run, marks_are_read_before_anything_is_written) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/tops.csv", "x,depth,label\n6,2.4,Top Chalk\n");
    write_file(dir + "/bad.csv", "x,depth,label\n6,2.4,Top Chalk\n7,deep,Base\n");
    const run_result good =
        run_hzplot({folds, "-u", "--marks=tops.csv"},
                   {.env = report({{"HZPLOT_DEVICE", "pdf:f.pdf"}}), .directory = dir});
    ASSERT_EQ(good.status, 0) << good.err;
    const std::string text = command_output("pdftotext '" + dir + "/f.pdf' -");
    EXPECT_NE(text.find("Top Chalk"), std::string::npos) << text;
    EXPECT_NE(text.find("well tops"), std::string::npos) << text;
    const struct {
        std::string value, err;
    } rows[] = {
        {"bad.csv", "hzplot: bad.csv:3: depth \"deep\" is not a number\n"},
        {"none.csv", "hzplot: cannot read the marks \"none.csv\": No such file or directory\n"},
        {".", "hzplot: cannot read the marks \".\": Is a directory\n"},
    };
    for (const auto& r : rows) {
        const run_result bad = run_hzplot({folds, "-u", "-o", "--marks", r.value},
                                          {.input = "out.lst\n",
                                           .env = report({{"HZPLOT_DEVICE", "pdf:g.pdf"}}),
                                           .directory = dir});
        EXPECT_EQ(bad.status, 1) << r.value;
        EXPECT_EQ(bad.out, "") << r.value;
        EXPECT_EQ(bad.err, r.err);
        EXPECT_FALSE(file_exists(dir + "/g.pdf")) << r.value;
        EXPECT_FALSE(file_exists(dir + "/out.lst")) << r.value;
    }
}

// The legend names each horizon as its file's comments do, --names over
// them, and "horizon N" where neither names it; on threads as on one.
TEST(report_run, the_legend_names_the_horizons) {
    const std::string dir = make_temp_dir();
    const std::string named = std::string(HZPLOT_SOURCE_DIR) + "/examples/line12_named.hor";
    const struct {
        std::vector<std::string> extra;
        std::vector<const char*> shown, not_shown;
    } cases[] = {
        {{}, {"Top Chalk", "Syncline", "Fault block"}, {"horizon 1"}},
        {{"--names=,Upper"}, {"Top Chalk", "Upper", "Syncline"}, {"Base Tertiary"}},
        {{"--threads=4"}, {"Top Chalk", "Fault block"}, {"horizon 2"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {named, "-m", "--colour-by=horizon", "--device=pdf:f.pdf"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const run_result r =
            run_hzplot(args, {.env = report({{"HZPLOT_BLOCK_SIZE", "64"}}), .directory = dir});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = command_output("pdftotext '" + dir + "/f.pdf' -");
        for (const char* name : c.shown) EXPECT_NE(text.find(name), std::string::npos) << name;
        for (const char* name : c.not_shown) EXPECT_EQ(text.find(name), std::string::npos) << name;
    }
}
