// The report figure of a run, chosen by HZPLOT_FIGURE=report: its settings
// read from the environment before anything is written, the screen's
// extents and every plotted segment passed on to report/ as the records are
// drawn, and its file written when the plot completes. With the screen
// figure (the default) nothing here changes the run.
#pragma once

#include "core/result.h"

// Reads HZPLOT_FIGURE and, for the report figure, its settings and where
// HZPLOT_DEVICE sends it; a failure names the setting. With the report
// figure chosen, the screen figure is drawn in memory, the records are read
// on one thread (so that segments come in file order), and what is plotted
// is passed on. Call after the pipeline's settings are read.
result read_figure_settings(const char* horizon_file);

// The caption's details, once the velocity line has been read.
void figure_caption(const char* horizon_file, double v_zero, double k);

// Completes the screen figure and then writes the report figure, when it is
// chosen and its page was begun.
result figure_complete();

// The file the plot went to: the report figure's when it is chosen, the
// screen figure's otherwise; nullptr when none was written.
const char* figure_output_path();
