// What a report figure holds between report_begin and report_finish, and the
// drawing of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/canvas/canvas.h"
#include "report/layout/layout.h"
#include "report/paths/simplify.h"

// No eye can tell a path from its simplification within this, in pt.
constexpr double path_tolerance = 0.05;
// The side of a coverage cell, in pt.
constexpr double coverage_cell = 0.05;

struct connector {
    page_point from, to;
};

// Where the last segment of a representation ended, in data units.
struct data_end {
    double x = 0, v = 0;
    bool set = false;
};

struct figure {
    report_settings settings;
    report_content content;
    page_layout layout;
    // The paths of time, unmigrated and migrated depth, in page points.
    path_store paths[3] = {path_store(path_tolerance), path_store(path_tolerance),
                           path_store(path_tolerance)};
    data_end ends[3];
    std::vector<connector> shifts;
    // The starts of the connectors kept, by the square of the depth panel,
    // as wide as the connectors' spacing, that holds them, row by row.
    std::vector<std::vector<page_point>> shift_cells;
    int shift_columns = 1;
    // Page points per data unit: along distance, and down each
    // representation's panel.
    double x_scale = 0;
    double v_scales[3] = {};
    std::string caption;
    int64_t stamp = 0;
};

// Draws the whole figure on the canvas.
void draw_figure(const figure& f, canvas* c);
