// The report figure of a run, chosen by HZPLOT_FIGURE=report: its settings
// read from the environment before anything is written, the screen's
// extents and every plotted segment passed on to report/ as the records are
// drawn, and its file written when the plot completes. With the screen
// figure (the default) nothing here changes the run.
#pragma once

#include <string>
#include <vector>

#include "core/representation.h"
#include "core/result.h"

// The figure's settings that the command line can give in place of their
// variables: HZPLOT_FIGURE, HZPLOT_SIZE, HZPLOT_UNITS, HZPLOT_DPI,
// HZPLOT_LINE_WIDTH, HZPLOT_SHIFTS, HZPLOT_COLOUR_BY, HZPLOT_VE, HZPLOT_CAPTION,
// HZPLOT_PANEL_LETTERS and HZPLOT_MARKS.
enum class figure_setting {
    figure,
    size,
    units,
    dpi,
    line_width,
    shifts,
    colour_by,
    ve,
    caption,
    panel_letters,
    marks
};

// Ok when the setting takes value, or else the rule it breaks, worded to
// follow "is not allowed: ".
result figure_setting_rule(figure_setting which, const char* value);

// The value in force for a setting of the figure, from its option (already
// checked) or its variable (checked by read_figure_settings). Call before
// read_figure_settings.
void figure_set_setting(figure_setting which, const char* value);

// Reads the figure chosen and, for the report figure, its settings (a value
// given above, else its variable's; the palette and the device those in
// force in the graphics layer) and where the device sends it: for auto STEM.pdf
// and for a format alone STEM.pdf, STEM.svg ..., named as the screen figure's
// image is; the path of pdf:PATH ...; for pdf:- ... standard output. A
// failure names the variable, the device as device_name does (its option as
// written when it was given, else "HZPLOT_DEVICE"). With the report
// figure chosen, the screen figure is drawn in memory and the run passes
// what it converts on to figure_segment.
result read_figure_settings(const char* horizon_file, const char* device_name);

// True when the report figure is chosen and has a file to go to: the
// extents and the segments are then to be passed on, in file order.
bool figure_takes_segments();

// Whether the figure's page can be laid out and written at all, for the
// switches read: a PNG page within the pixels cairo takes, a page with room
// for the labels of the plainest extents. Call before anything is written;
// ok when the report figure is not chosen.
result figure_check_page();

// The extents of the file's extents line, which lay out the figure's page; a
// failure when they leave it no room, which ends the run before any record.
result figure_extents(double top_left, double z_max, double x_max, double t_max);

// A start record: the segments that follow are the next horizon's.
void figure_horizon();

// The horizons' names, by number from 1, for the figure's legend; an empty
// name leaves its horizon "horizon N". Any time before figure_complete.
void figure_names(std::vector<std::string> names);

// A converted segment for the figure.
void figure_segment(representation which, double x1, double v1, double x2, double v2);

// The caption's details, once the velocity line has been read.
void figure_caption(const char* horizon_file, double v_zero, double k);

// Completes the screen figure and then writes the report figure, when it is
// chosen and its page was begun.
result figure_complete();

// The file the plot went to: the report figure's when it is chosen, the
// screen figure's otherwise; nullptr when none was written.
const char* figure_output_path();
