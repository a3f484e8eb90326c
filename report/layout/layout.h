// Where everything on the report page goes, worked out from the page size,
// the extents and the measured text before any line is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "report/canvas/canvas.h"
#include "report/layout/ticks.h"
#include "report/report.h"

// Type sizes and spacing, in pt: the sizes a page that has room for them
// gets; a small page sets its labels and titles down to the smallest.
constexpr double label_size = 8;     // tick labels and the legend
constexpr double title_size = 9;     // axis titles
constexpr double caption_size = 7;   // the caption line
constexpr double smallest_type = 7;  // of labels and titles
constexpr double page_pad = 4;       // between any text and the page edge
constexpr double major_tick = 3.5;   // outward from the frame
constexpr double minor_tick = 2;
constexpr double label_gap = 2.5;  // between a tick's end and its label
constexpr double title_gap = 3;    // between the labels and their axis title
constexpr double row_gap = 3;      // between rows of text
constexpr double label_space = 4;  // at least between labels side by side
constexpr double frame_width = 0.6;
constexpr double tick_width = 0.5;
constexpr double shift_width = 0.3;
constexpr double letter_pad = 3;     // between a panel letter and the frame
constexpr double marker_size = 2.2;  // from a mark's centre to its marker's corners
constexpr double marker_gap = 2;     // between a marker and its label

// A panel: one vertical quantity against distance.
struct panel {
    bool shown = false;
    double x = 0, y = 0, width = 0, height = 0;  // the frame
    double v_max = 0;                            // at the bottom edge; 0 at the top
    axis_ticks ticks;
    std::string title;
    double title_bottom = 0;       // where the title, reading upward, starts
    bool distance_labels = false;  // the shared distance axis is labelled under this one
};

struct text_place {
    std::string text;
    double x = 0, y = 0;  // the baseline's left end
};

// An entry of the legend: a sample of the line and its label.
struct legend_entry {
    std::string label;
    uint32_t colour = 0;
    double width = 0;            // of the line shown
    bool dashed = false;         // the migrated depth's style
    bool marker = false;         // a mark's marker in place of a line
    double x = 0, baseline = 0;  // where the sample starts, set by lay_out
};
constexpr double legend_sample = 16;  // the length of an entry's line
constexpr double legend_sample_gap = 3;
constexpr double legend_space = 9;  // between entries

// The dashes of migrated depth, in pt at a line width of 0.75, longer with
// wider lines.
constexpr double dash_on = 3, dash_off = 2;

// The horizons' colours when they are told apart by colour, taken in turn;
// the first three stay apart in grey.
constexpr int horizon_colours = 6;

struct page_layout {
    double width = 0, height = 0;
    double label_size = ::label_size, title_size = ::title_size;  // as this page has them
    double title_x = page_pad;                                    // the left of the vertical titles
    double lo = 0, hi = 0;  // the distances at the frames' left and right edges
    axis_ticks distance_ticks;
    panel time, depth;
    text_place distance_title;
    std::vector<legend_entry> legend;  // in rows from the top of the page
    double legend_baseline = 0;        // of the first row
    text_place exaggeration;           // "V.E. 2.1:1", empty without a depth panel
    text_place letters[2];             // "(a)", "(b)" of the panels top to bottom, when asked
    bool by_horizon = false;           // a colour per horizon
    double caption_baseline = 0;
    double caption_left = 0;  // where the caption starts when it fits beside the panel
    // The colours: background, frame and text, each representation, shifts.
    uint32_t paper = 0, ink = 0, time_colour = 0, unmigrated_colour = 0, migrated_colour = 0,
             shift_colour = 0;
    uint32_t horizon[horizon_colours] = {};
};

// What the legend is made from besides the settings: the horizons seen and
// their names.
struct legend_horizons {
    int count = 0;  // 0 before the data: the legend of the representations
    const std::vector<std::string>* names = nullptr;
};

// Lays out the page; a page too small even for the smallest type fails with
// a message that names the smallest page of its shape that would do.
result lay_out(const report_settings& settings, const report_extents& extents,
               const report_content& content, const legend_horizons& horizons, canvas* measure,
               page_layout& layout);
