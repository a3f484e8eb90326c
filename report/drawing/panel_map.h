// Points placed in the panels of the first layout, taken to the panels of the
// final one, which the legend may have moved.
#pragma once

#include "report/layout/layout.h"
#include "report/paths/simplify.h"

struct panel_map {
    double sx = 1, ox = 0, sy = 1, oy = 0;
    page_point operator()(page_point p) const { return {ox + p.x * sx, oy + p.y * sy}; }
};

inline panel_map map_between(const panel& from, const panel& to) {
    panel_map m;
    if (from.width > 0 && from.height > 0) {
        m.sx = to.width / from.width;
        m.sy = to.height / from.height;
    }
    m.ox = to.x - from.x * m.sx;
    m.oy = to.y - from.y * m.sy;
    return m;
}
