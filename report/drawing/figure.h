// What a report figure holds between report_begin and report_finish, and the
// drawing of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/representation.h"
#include "report/canvas/canvas.h"
#include "report/layout/layout.h"
#include "report/paths/covered_paths.h"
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

// A store's migrated paths as they come: their length, up to the path
// measured, says once they are too dense for dashes, and from then on they
// are drawn solid and those under ink left out in passes.
struct migrated_store {
    double length = 0;
    size_t measured = 0;
    bool solid = false;
    size_t thin_at = 0;  // the paths at which the next pass is due
    std::unique_ptr<coverage_passes> passes;
};

struct figure {
    report_settings settings;
    report_content content;
    report_extents extents;
    // The page as laid out before the data came, where the paths are placed;
    // the legend, known only once every horizon is in, may move the panels.
    page_layout layout;
    // The paths of time, unmigrated and migrated depth in page points, each
    // in horizon_colours stores, horizon i in store i % horizon_colours.
    std::vector<path_store> paths =
        std::vector<path_store>(3 * horizon_colours, path_store(path_tolerance));
    migrated_store migrated[horizon_colours];
    bool merged = false;  // the horizons all drawn in one colour, all in store 0
    data_end ends[3];
    int horizons = 0;  // start records seen
    std::vector<std::string> names;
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

inline path_store& paths_of(figure& f, representation which, int store) {
    return f.paths[static_cast<size_t>(which) * horizon_colours + static_cast<size_t>(store)];
}
inline const path_store& paths_of(const figure& f, representation which, int store) {
    return f.paths[static_cast<size_t>(which) * horizon_colours + static_cast<size_t>(store)];
}

// Draws the whole figure on the canvas as the final layout places it; with
// lines false, all but the paper and the lines (the horizons' and the
// migration shifts), which are drawn under the rest elsewhere.
void draw_figure(const figure& f, const page_layout& final_layout, canvas* c, bool lines);
