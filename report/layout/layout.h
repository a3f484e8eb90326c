// Where everything on the report page goes, worked out from the page size,
// the extents and the measured text before any line is drawn.
#pragma once

#include <string>

#include "core/result.h"
#include "report/canvas/canvas.h"
#include "report/layout/ticks.h"
#include "report/report.h"

// Type sizes and spacing, in pt.
constexpr double label_size = 8;    // tick labels and the legend
constexpr double title_size = 9;    // axis titles
constexpr double caption_size = 7;  // the caption line
constexpr double page_pad = 4;      // between any text and the page edge
constexpr double major_tick = 3.5;  // outward from the frame
constexpr double minor_tick = 2;
constexpr double label_gap = 2.5;  // between a tick's end and its label
constexpr double title_gap = 3;    // between the labels and their axis title
constexpr double row_gap = 3;      // between rows of text
constexpr double label_space = 4;  // at least between labels side by side
constexpr double frame_width = 0.6;
constexpr double tick_width = 0.5;
constexpr double shift_width = 0.3;

// A panel: one vertical quantity against distance.
struct panel {
    bool shown = false;
    double x = 0, y = 0, width = 0, height = 0;  // the frame
    double v_max = 0;                            // at the bottom edge; 0 at the top
    axis_ticks ticks;
    std::string title;
    bool distance_labels = false;  // the shared distance axis is labelled under this one
};

struct text_place {
    std::string text;
    double x = 0, y = 0;  // the baseline's left end
};

struct page_layout {
    double width = 0, height = 0;
    double lo = 0, hi = 0;  // the distances at the frames' left and right edges
    axis_ticks distance_ticks;
    panel time, depth;
    text_place distance_title;
    double legend_x = 0, legend_baseline = 0;
    text_place exaggeration;  // "V.E. 2.1:1", empty without a depth panel
    double caption_baseline = 0;
    double caption_left = 0;  // where the caption starts when it fits beside the panel
    // The colours: background, frame and text, each representation, shifts.
    uint32_t paper = 0, ink = 0, time_colour = 0, unmigrated_colour = 0, migrated_colour = 0,
             shift_colour = 0;
};

// The legend's entries, in order, for what is drawn.
struct legend_entry {
    const char* label;
    uint32_t colour;
    double width;  // of the line shown
};
constexpr double legend_sample = 16;  // the length of an entry's line
constexpr double legend_sample_gap = 3;
constexpr double legend_space = 9;  // between entries

result lay_out(const report_settings& settings, const report_extents& extents,
               const report_content& content, canvas* measure, page_layout& layout);

// The legend's entries for what is drawn.
int legend_entries(const report_settings& settings, const report_content& content,
                   const page_layout& layout, legend_entry (&entries)[4]);
