// The legend of the report figure: its entries for what is drawn, and their
// places in rows.
#pragma once

#include <string>
#include <vector>

#include "report/canvas/canvas.h"
#include "report/layout/layout.h"

// Whether the horizons have a colour each.
bool colours_by_horizon(const report_settings& settings, const report_content& content,
                        int horizons);

// The legend's entries for what is drawn, not yet placed; the colours are
// the layout's.
std::vector<legend_entry> legend_entries(const report_settings& settings,
                                         const report_content& content, const page_layout& layout,
                                         const legend_horizons& horizons);

// Places the entries in rows from x to right, the first row's baseline at
// baseline and each next one line lower, their labels size pt; gives the
// number of rows, 0 when an entry is wider than the room, and the end of the
// last row.
int flow_legend(canvas* measure, std::vector<legend_entry>& legend, double x, double right,
                double baseline, double line, double size, double& last_end);
