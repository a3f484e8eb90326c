// The report figure: the horizons drawn from the data on a page of the
// user's size, with axes, titles, a legend and a caption, as a PDF, SVG, EPS
// or PNG file.
//
// A figure is made in one stream, so that no horizon file sits in memory
// whole: report_begin lays out the page, report_segment and report_shift are
// given the converted segments in file order, report_caption the run's
// details, and report_finish draws and writes the file. Each path is
// simplified as it comes, within a tolerance no eye can see.
//
// Everything that can fail returns a result (core/result.h); the messages
// name the setting or the file. None of these functions touches the
// floating-point status flags that the program checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/representation.h"
#include "core/result.h"

enum class report_format { pdf, svg, eps, png };

// What tells the lines apart by colour; the line style tells the
// representations apart in either case.
enum class report_colour_by {
    automatic,       // horizon for 2 to 6 horizons and one representation a panel
    representation,  // a colour per representation
    horizon,         // a colour per horizon, the same in every panel
};

enum class report_caption_kind {
    automatic,  // the file, the velocity law and the date stamp
    none,
    text,  // the user's
};

enum class report_palette {
    paper,   // colour-blind-safe colours on white
    screen,  // the screen's colours on black
};

// A mark on the section, such as a well top: a marker and its label at a
// distance and a depth, a two-way time, or both.
struct report_mark {
    double x = 0;
    double depth = 0, time = 0;
    bool has_depth = false, has_time = false;
    std::string label;
};

struct report_settings {
    double width = 453.543307;          // page width in pt (16 cm)
    double height = 283.464567;         // page height in pt (10 cm)
    std::string size_text = "16x10cm";  // the page size as the user wrote it, for messages
    std::string distance_unit;          // "km", or empty for titles without units
    std::string time_unit;              // "s", or empty
    int dpi = 300;                      // PNG resolution
    double line_width = 0.75;           // of the horizons, in pt
    bool shifts = false;                // connectors from unmigrated to migrated segments
    report_palette palette = report_palette::paper;
    report_colour_by colour_by = report_colour_by::automatic;
    double ve = 0;  // the depth panel's vertical exaggeration; 0: what the page gives
    report_caption_kind caption = report_caption_kind::automatic;
    std::string caption_text;    // the caption, for report_caption_kind::text
    bool panel_letters = false;  // "(a)", "(b)" at each panel's top left
    std::vector<report_mark> marks;
    std::string marks_name = "well tops";  // the marks' legend entry
    bool leave_out_covered = true;         // paths wholly under ink of their colour are not drawn
    bool pdf_lines_apart = true;           // a PDF's lines written by our own code, not by cairo
};

// The parsers of the settings' texts. name is the setting as the user wrote
// it ("HZPLOT_SIZE", "--size"), for the message; on failure nothing changes.
result parse_report_size(const char* name, const char* text, report_settings& into);
result parse_report_units(const char* name, const char* text, report_settings& into);
result parse_report_dpi(const char* name, const char* text, report_settings& into);
result parse_report_line_width(const char* name, const char* text, report_settings& into);
result parse_report_shifts(const char* name, const char* text, report_settings& into);
result parse_report_palette(const char* name, const char* text, report_settings& into);
result parse_report_colour_by(const char* name, const char* text, report_settings& into);
result parse_report_ve(const char* name, const char* text, report_settings& into);
result parse_report_caption(const char* name, const char* text, report_settings& into);
result parse_report_panel_letters(const char* name, const char* text, report_settings& into);
// The marks of a CSV file's text: a header naming its columns, x and depth
// or time or both, and label if there are labels, in any order; then a mark
// a line, its fields separated by commas (a field in double quotes may hold
// commas, and "" for a quote), an empty depth or time where it has none.
// Empty lines and lines that start with # are passed over, but for
// "# legend: NAME" before the header, which names the marks in the legend.
// A failure names the file and the line: "tops.csv:3: ...".
result parse_report_marks(const std::string& file_name, std::string_view text,
                          report_settings& into);

// The extents of the data, from the file's extents line.
struct report_extents {
    double top_left;  // distance at the left edge
    double x_max;     // distance at the right edge
    double z_max;     // depth at the bottom of the depth panel
    double t_max;     // two-way time at the bottom of the time panel
};

// Which representations are drawn: one panel for time, one for depth.
struct report_content {
    bool time = false;
    bool unmigrated = false;
    bool migrated = false;
};

// Loads cairo, which draws the figure, the first time; a failure says why
// it could not be loaded. report_begin loads it too: a program calls this
// to fail before it has drawn anything.
result report_load();

// Starts a figure: lays out the page for what is drawn. Fails when cairo
// cannot be loaded, the extents leave no room or the page is too small for
// the labels.
result report_begin(const report_settings& settings, const report_extents& extents,
                    const report_content& content);

// A segment of a horizon in data units (v a depth or a two-way time). One
// that starts exactly where the last of its representation ended carries on
// its path.
void report_segment(representation which, double x1, double v1, double x2, double v2);

// A start record: the segments that follow belong to the next horizon.
// Horizons are counted from 1; segments before the first start belong to
// horizon 1.
void report_horizon();

// The horizons' names for the legend, by number from 1; a horizon without
// one (or with an empty one) is "horizon N".
void report_names(std::vector<std::string> names);

// A connector from the middle of an unmigrated segment to the middle of its
// migrated segment; drawn, thinned, only when shifts are on and both depths
// are drawn.
void report_shift(double x_unmigrated, double z_unmigrated, double x_migrated, double z_migrated);

// The caption's details: the horizon file's name, the velocity law
// v = v_zero + k z, and the run's date stamp in seconds since 1970 (UTC),
// which also dates the PDF and EPS file.
void report_caption(const std::string& file_name, double v_zero, double k, int64_t stamp);

// Draws the figure and writes it to path as every image file is written
// (gfx::write_image_file), "-" standard output: the same inputs give the
// same bytes. Ends the figure.
result report_finish(report_format format, const std::string& path);
