/*
 * Checks how report settings are read from text, and which message comes back when a setting, a
 * figure or a file of marks is refused. Parsers fill a report_settings and return a result, and
 * the figure tests hand such settings to report_begin and then call report_finish. Tables of input
 * and expected message drive the larger tests, and messages are compared whole, so a change of
 * wording in the report code has to be made here too. The figure calls share state between them:
 * whether a begin succeeded decides what the next finish answers.
 */
#include <gtest/gtest.h>

#include "report/report.h"
#include "tests/report/synthetic.h"

namespace {

using parser = result (*)(const char*, const char*, report_settings&);
// One row is one call of a parser. The shared signature lets a single loop run them all, and name
// is passed through to the parser, so the same parser can be tried as an environment-style name
// and as an option, as parse_report_size is with HZPLOT_SIZE and --size.
struct parser_row {
    parser parse;
    const char* name;
    const char* text;
    const char* message;  // nullptr: accepted
};
// Expected when the text does not have the form at all. A sign, an exponent, a space or a missing
// digit counts as this, so "-16x10cm" gets this message and not the one about the range.
const char* const size_form = "give a width and a height with a unit, such as 16x10cm";
// Expected when the text reads well but a side is out of bounds. The bounds are inclusive and hold
// in whatever unit is given: 72x14400pt is exactly 1 by 200 in and passes, while 2x2cm is about
// 0.79 in a side and fails. One bad side is enough, as in 300x10in.
const char* const size_range = "give a width and a height from 1 in to 200 in, such as 16x10cm";
// Both ends are accepted, and 29 and 2401 are refused. "300.0" fails although its value is whole,
// and 99999999999, too large for a 32-bit integer, must give this message and not wrap round to
// some accepted number.
const char* const dpi_rule = "give dots per inch, a whole number from 30 to 2400, such as 300";
const char* const width_rule = "give the width in points, from 0.05 to 10, such as 0.75";
// The exponent form is refused even where the value would be in range: "1e1" would be 10.
const char* const ve_rule = "give auto or the vertical exaggeration, from 0.01 to 100, such as 1";
// Limits are tried in pairs, the last value accepted and one just beyond it, so a comparison
// changed from inclusive to exclusive shows up as a failing row.
const parser_row parser_rows[] = {
    {parse_report_size, "HZPLOT_SIZE", "16x10cm", nullptr},
    {parse_report_size, "HZPLOT_SIZE", "6.5x4.25in", nullptr},
    {parse_report_size, "HZPLOT_SIZE", "16x10", size_form},
    {parse_report_size, "--size", "16 x 10cm", size_form},
    {parse_report_size, "HZPLOT_SIZE", "16x10cmx", size_form},
    {parse_report_size, "HZPLOT_SIZE", "-16x10cm", size_form},
    {parse_report_size, "HZPLOT_SIZE", "1e2x10mm", size_form},
    {parse_report_size, "HZPLOT_SIZE", "x10cm", size_form},
    {parse_report_size, "HZPLOT_SIZE", ".x10cm", size_form},
    {parse_report_size, "HZPLOT_SIZE", "16x.cm", size_form},
    {parse_report_size, "HZPLOT_SIZE", "1x1in", nullptr},
    {parse_report_size, "HZPLOT_SIZE", "200x200in", nullptr},
    {parse_report_size, "HZPLOT_SIZE", "72x14400pt", nullptr},
    {parse_report_size, "HZPLOT_SIZE", "2x2cm", size_range},
    {parse_report_size, "HZPLOT_SIZE", "71.9x72pt", size_range},
    {parse_report_size, "HZPLOT_SIZE", "300x10in", size_range},
    {parse_report_size, "HZPLOT_SIZE", "1x200.1in", size_range},
    {parse_report_units, "HZPLOT_UNITS", "m,ms", nullptr},
    {parse_report_units, "HZPLOT_UNITS", "km",
     "give the distance unit and the time unit in letters, such as km,s"},
    {parse_report_units, "HZPLOT_UNITS", "km,",
     "give the distance unit and the time unit in letters, such as km,s"},
    {parse_report_units, "HZPLOT_UNITS", "km, s",
     "give the distance unit and the time unit in letters, such as km,s"},
    {parse_report_dpi, "HZPLOT_DPI", "150", nullptr},
    {parse_report_dpi, "HZPLOT_DPI", "30", nullptr},
    {parse_report_dpi, "HZPLOT_DPI", "2400", nullptr},
    {parse_report_dpi, "HZPLOT_DPI", "29", dpi_rule},
    {parse_report_dpi, "HZPLOT_DPI", "2401", dpi_rule},
    {parse_report_dpi, "HZPLOT_DPI", "300.0", dpi_rule},
    {parse_report_dpi, "HZPLOT_DPI", "", dpi_rule},
    {parse_report_dpi, "HZPLOT_DPI", "99999999999", dpi_rule},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", "1.5", nullptr},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", "0.05", nullptr},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", "10", nullptr},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", "0", width_rule},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", "0.049", width_rule},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", "10.01", width_rule},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", ".", width_rule},
    {parse_report_line_width, "HZPLOT_LINE_WIDTH", "1pt", width_rule},
    {parse_report_shifts, "HZPLOT_SHIFTS", "on", nullptr},
    {parse_report_shifts, "HZPLOT_SHIFTS", "yes", "give on or off"},
    {parse_report_palette, "HZPLOT_PALETTE", "screen", nullptr},
    {parse_report_palette, "HZPLOT_PALETTE", "Paper", "give paper or screen"},
    {parse_report_palette, "HZPLOT_PALETTE", "", "give paper or screen"},
    {parse_report_colour_by, "--colour-by", "horizon", nullptr},
    {parse_report_colour_by, "--colour-by", "colour", "give auto, representation or horizon"},
    {parse_report_ve, "--ve", "auto", nullptr},
    {parse_report_ve, "--ve", "0.01", nullptr},
    {parse_report_ve, "--ve", "100", nullptr},
    {parse_report_ve, "--ve", "0.009", ve_rule},
    {parse_report_ve, "--ve", "100.5", ve_rule},
    {parse_report_ve, "--ve", "1:1", ve_rule},
    {parse_report_ve, "--ve", "-1", ve_rule},
    {parse_report_ve, "--ve", "1e1", ve_rule},
    {parse_report_caption, "--caption", "Figure 3", nullptr},
    {parse_report_caption, "--caption", "", "give auto, none or the caption's text"},
    {parse_report_panel_letters, "--panel-letters", "off", nullptr},
    {parse_report_panel_letters, "--panel-letters", "On", "give on or off"},
};

}  // namespace

// Each setting takes one plain form; anything else fails with a message
// that names the setting as written and the form it takes, changing nothing.
TEST(report_settings, parsers_take_their_form_and_name_the_rest) {
    for (const parser_row& r : parser_rows) {
        // Fresh settings for each row, so that a value stored by an accepted row cannot make a
        // later refused row look as if it had changed something.
        report_settings s;
        const result got = r.parse(r.name, r.text, s);
        // Accepted rows are checked for success only; the values stored are the business of the
        // next test.
        if (r.message == nullptr) {
            EXPECT_TRUE(got.ok()) << r.text << ": " << got.message;
            continue;
        }
        EXPECT_EQ(got.status, status_failed) << r.text;
        // For the row with "29" this builds HZPLOT_DPI="29": followed by dpi_rule. The std::string
        // comes first because two plain character pointers cannot be added.
        EXPECT_EQ(got.message, std::string(r.name) + "=\"" + r.text + "\": " + r.message);
        // A second default object to compare with. It catches a parser that stores what it has
        // read before it has checked the rest, such as the width of "16x10cmx".
        const report_settings untouched;
        EXPECT_EQ(s.width, untouched.width);
        EXPECT_EQ(s.distance_unit, untouched.distance_unit);
        EXPECT_EQ(s.dpi, untouched.dpi);
        EXPECT_EQ(s.line_width, untouched.line_width);
        EXPECT_EQ(s.shifts, untouched.shifts);
        EXPECT_EQ(s.palette, untouched.palette);
    }
}

TEST(report_settings, values_as_understood) {
    // One object serves the whole test, so each later parse also shows that a setting given again
    // replaces the earlier value.
    report_settings s;
    ASSERT_TRUE(parse_report_size("HZPLOT_SIZE", "160x100mm", s).ok());
    // Sizes are kept in points, 72 to the inch: 160 / 25.4 * 72 = 453.5433. Millimetres do not
    // convert exactly, hence the tolerance, whereas 6 in is exactly 432 and is compared as such
    // below.
    EXPECT_NEAR(s.width, 453.5433, 1e-3);
    EXPECT_NEAR(s.height, 283.4646, 1e-3);
    EXPECT_EQ(s.size_text, "160x100mm");
    ASSERT_TRUE(parse_report_size("HZPLOT_SIZE", "6x4in", s).ok());
    EXPECT_EQ(s.width, 432);
    ASSERT_TRUE(parse_report_units("HZPLOT_UNITS", "ft,ms", s).ok());
    EXPECT_EQ(s.distance_unit, "ft");
    EXPECT_EQ(s.time_unit, "ms");
    ASSERT_TRUE(parse_report_shifts("HZPLOT_SHIFTS", "on", s).ok());
    EXPECT_TRUE(s.shifts);
    // Turned off after being on, so that "off" has to clear the flag and cannot pass by leaving a
    // default alone.
    ASSERT_TRUE(parse_report_shifts("HZPLOT_SHIFTS", "off", s).ok());
    EXPECT_FALSE(s.shifts);
}

// What cannot be laid out or written fails with a message, before and after
// the lines.
TEST(report_settings, figures_that_cannot_be_made_say_why) {
    report_settings small;
    ASSERT_TRUE(parse_report_size("HZPLOT_SIZE", "1x1in", small).ok());
    const report_settings normal;
    struct row {
        const report_settings* settings;
        report_extents extents;
        // The flags stand for time, unmigrated and migrated, in that order. The rows with a bad
        // extent draw something on the axis at fault: the one with t_max of -1 has time alone, the
        // one with z_max of 0 has migrated alone.
        report_content content;
        const char* message;
    };
    const row rows[] = {
        {&small,
         {0, 10, 5, 3},
         {true, true, true},
         "cannot lay out the report figure on a page of 1x1in: it is too small for the labels and "
         "titles; the smallest page of this shape that fits is 2x2in"},
        {&normal,
         {5, 5, 5, 3},
         {false, true, false},
         "cannot lay out the report figure: the distance axis needs x_max greater than top_left"},
        {&normal,
         {0, 10, 0, 3},
         {false, false, true},
         "cannot lay out the report figure: the depth axis needs z_max greater than 0"},
        {&normal,
         {0, 10, 5, -1},
         {true, false, false},
         "cannot lay out the report figure: the time axis needs t_max greater than 0"},
        {&normal, {0, 10, 5, 3}, {}, "the report figure has nothing to draw"},
    };
    for (const row& r : rows) {
        const result got = report_begin(*r.settings, r.extents, r.content);
        EXPECT_EQ(got.message, r.message);
        // A begin that failed must leave no figure behind, so finish is refused before it comes to
        // writing. This is asked after every row, which also shows that one failure does not spoil
        // the next begin.
        EXPECT_EQ(report_finish(report_format::pdf, "/tmp/never.pdf").message,
                  "cannot write the image \"/tmp/never.pdf\": no report figure was begun");
    }
    // The smallest page named fits, and one a tenth of its unit smaller
    // across and down does not.
    for (const auto& [size, fits] : {std::pair{"2x2in", true}, std::pair{"1.9x1.9in", false}}) {
        // Ties the size named in the first row's message to what the layout really accepts, with
        // the same extents and content as that row. The finish in this loop only ends the figure;
        // its result is dropped, since for 1.9x1.9in there is none to finish.
        report_settings s;
        ASSERT_TRUE(parse_report_size("HZPLOT_SIZE", size, s).ok());
        EXPECT_EQ(report_begin(s, {0, 10, 5, 3}, {true, true, true}).ok(), fits) << size;
        (void)report_finish(report_format::pdf, figure_path("smallest.pdf"));
    }
    // Here begin has to succeed, or the message below would be the one about no figure begun and
    // not the system's reason for failing to open the path.
    ASSERT_TRUE(report_begin(normal, {0, 10, 5, 3}, {true, false, false}).ok());
    EXPECT_EQ(report_finish(report_format::pdf, "/nonexistent/dir/f.pdf").message,
              "cannot write the image \"/nonexistent/dir/f.pdf\": No such file or directory");
}

// A file of marks: its header in any order, quoted labels, empty depths or
// times, comments, CRLF and a legend name of its own; each fault named with
// its file and line, the settings left as they were.
TEST(report_settings, marks_are_read_from_csv_and_faults_named_by_line) {
    // The common tail of the header faults. Table entries that end in a space have it appended by
    // the loop, which keeps the rows short.
    const char* const form = "give a header such as x,depth,label or x,time,label";
    struct row {
        const char* text;
        // Rows with an error leave out marks and name, which are then zero and null and are not
        // looked at.
        const char* error;  // after "tops.csv"; nullptr: read
        size_t marks;
        const char* name;
    };
    // Line numbers count from 1 with the header included, so the bad depth in the third line is
    // reported as :3. A header with no rows is accepted and gives no marks. A number too large for
    // a double, 1e999, is refused just as "nan" is.
    const row rows[] = {
        {"x,depth,label\n6,2.4,Top Chalk\n9,3,\"Base, Tertiary\"\n", nullptr, 2, "well tops"},
        {"# legend: Well 12/3 tops\r\nlabel,time,x\r\nA,1.2,6\r\n\r\n# a comment\r\n", nullptr, 1,
         "Well 12/3 tops"},
        {"x,depth,time\n6,,1.2\n7,2.5,\n", nullptr, 2, "well tops"},
        {"x,depth,label\n", nullptr, 0, "well tops"},
        {"", ": the file has no header: give a header such as x,depth,label or x,time,label"},
        {"x,label\n6,A\n", ":1: the header needs x and depth or time: "},
        {"x,depth,well\n",
         ":1: the header's column \"well\" is not x, depth, time or label, or "
         "comes twice: "},
        {"x,depth,x\n",
         ":1: the header's column \"x\" is not x, depth, time or label, or comes "
         "twice: "},
        {"x,depth\n6,2\n7,abc\n", ":3: depth \"abc\" is not a number"},
        {"x,depth\n1e999,2\n", ":2: x \"1e999\" is not a number"},
        {"x,depth\nnan,2\n", ":2: x \"nan\" is not a number"},
        {"x,depth,label\n6,2\n", ":2: the line has 2 fields where the header has 3"},
        {"x,depth,time\n6,,\n", ":2: the mark has neither depth nor time"},
        {"x,depth,label\n6,2,\"open\n", ":2: a quoted field does not end"},
    };
    for (const row& r : rows) {
        report_settings s;
        const result got = parse_report_marks("tops.csv", r.text, s);
        if (r.error == nullptr) {
            ASSERT_TRUE(got.ok()) << r.text << ": " << got.message;
            EXPECT_EQ(s.marks.size(), r.marks) << r.text;
            EXPECT_EQ(s.marks_name, r.name) << r.text;
            continue;
        }
        const std::string expected = std::string("tops.csv") + r.error;
        EXPECT_EQ(got.message, expected.back() == ' ' ? expected + form : expected) << r.text;
        // Reading is all or nothing: in the row with "abc" the line before it holds a good mark,
        // and that must not be kept either.
        EXPECT_TRUE(s.marks.empty()) << r.text;
    }
    report_settings s;
    // Blanks around fields are dropped, also outside the quotes, and a doubled quote within a
    // quoted field stands for one, so the label comes out as Top "A".
    ASSERT_TRUE(
        parse_report_marks("t.csv", "label , depth , x\n \"Top \"\"A\"\"\" , 2.5 , -3\n", s).ok());
    // Stops the test here if the count is wrong, since the lines below index the first mark.
    ASSERT_EQ(s.marks.size(), 1u);
    EXPECT_EQ(s.marks[0].label, "Top \"A\"");
    EXPECT_EQ(s.marks[0].x, -3);
    EXPECT_EQ(s.marks[0].depth, 2.5);
    // Presence is held apart from the value, so a mark without a time is told from one at time 0.
    EXPECT_TRUE(s.marks[0].has_depth);
    EXPECT_FALSE(s.marks[0].has_time);
}
