#include "report/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

double text_width(canvas* measure, const std::string& text, double size) {
    return canvas_measure(measure, text, size).width;
}

// The widest label of the ticks.
double widest_label(canvas* measure, const axis_ticks& t) {
    double widest = 0;
    for (long i = t.first; i <= t.last; ++i) {
        widest = std::fmax(widest, text_width(measure, tick_text(t, i), label_size));
    }
    return widest;
}

// Ticks for a vertical axis from 0 to v_max down a panel of the height:
// labels a line apart with room between them.
axis_ticks vertical_ticks(double v_max, double height, double line) {
    return choose_ticks(0, v_max,
                        [&](const axis_ticks& t) { return t.step / v_max * height >= line + 2; });
}

std::string titled(const char* quantity, const std::string& unit) {
    return unit.empty() ? quantity : std::string(quantity) + " (" + unit + ")";
}

// The vertical exaggeration as "V.E. 2.1:1": two significant digits, whole
// numbers from 10 on.
std::string exaggeration_text(double ve) {
    char text[48];
    if (ve >= 9.95) {
        std::snprintf(text, sizeof text, "V.E. %.0f:1", ve);
    } else if (ve >= 0.995) {
        std::snprintf(text, sizeof text, "V.E. %.1f:1", ve);
    } else {
        std::snprintf(text, sizeof text, "V.E. %.2g:1", ve);
    }
    return text;
}

bool finite(double v) { return std::isfinite(v); }

}  // namespace

bool colours_by_horizon(const report_settings& settings, const report_content& content,
                        int horizons) {
    if (settings.colour_by != report_colour_by::automatic)
        return settings.colour_by == report_colour_by::horizon;
    return horizons > 1 && horizons <= horizon_colours && !(content.unmigrated && content.migrated);
}

std::vector<legend_entry> legend_entries(const report_settings& settings,
                                         const report_content& content, const page_layout& layout,
                                         const legend_horizons& horizons) {
    std::vector<legend_entry> entries;
    const double w = settings.line_width;
    const bool by_horizon = colours_by_horizon(settings, content, horizons.count);
    if (by_horizon) {
        const int shown = std::min(horizons.count, horizon_colours);
        for (int i = 0; i < shown; ++i) {
            const std::vector<std::string>* names = horizons.names;
            const bool named = names != nullptr && static_cast<size_t>(i) < names->size() &&
                               !(*names)[static_cast<size_t>(i)].empty();
            entries.push_back(
                {named ? (*names)[static_cast<size_t>(i)] : "horizon " + std::to_string(i + 1),
                 layout.horizon[i], w});
        }
        if (horizons.count > horizon_colours) {
            entries.push_back({"colours repeat from horizon " + std::to_string(horizon_colours + 1),
                               layout.paper, 0});
        }
    }
    // With a colour per horizon, time is told apart by its panel's title.
    const uint32_t ink = layout.ink;
    if (content.time && !by_horizon) entries.push_back({"as picked", layout.time_colour, w});
    if (content.unmigrated)
        entries.push_back({"vertical rays", by_horizon ? ink : layout.unmigrated_colour, w});
    if (content.migrated)
        entries.push_back({"migrated", by_horizon ? ink : layout.migrated_colour, w, true});
    if (settings.shifts && content.unmigrated && content.migrated) {
        entries.push_back({"migration shift", layout.shift_colour, shift_width});
    }
    return entries;
}

namespace {

// Why the extents cannot be laid out, if they cannot.
result check_extents(const report_extents& e, const report_content& content, bool depth) {
    if (!content.time && !depth) return failure("the report figure has nothing to draw");
    if (!finite(e.top_left) || !finite(e.x_max) || !(e.x_max > e.top_left) ||
        (e.x_max - e.top_left) < 1e-9 * std::fmax(std::fabs(e.top_left), std::fabs(e.x_max))) {
        return failure(
            "cannot lay out the report figure: the distance axis needs x_max greater "
            "than top_left");
    }
    if (content.time && !(finite(e.t_max) && e.t_max > 0)) {
        return failure(
            "cannot lay out the report figure: the time axis needs t_max greater than 0");
    }
    if (depth && !(finite(e.z_max) && e.z_max > 0)) {
        return failure(
            "cannot lay out the report figure: the depth axis needs z_max greater than 0");
    }
    return success();
}

void choose_colours(report_palette palette, page_layout& l) {
    if (palette == report_palette::paper) {
        l.paper = 0xFFFFFF, l.ink = 0x000000;
        // Okabe and Ito's blue and vermillion; time, alone in its panel, in
        // black, which no grey of the others comes near.
        l.time_colour = 0x000000, l.unmigrated_colour = 0x0072B2, l.migrated_colour = 0xD55E00;
        l.shift_colour = 0xB0B0B0;
        // Okabe and Ito's set but its yellow, which vanishes on white, and
        // its black, the line styles' own; in grey the first three are 87,
        // 162 and 119 of 255.
        constexpr uint32_t horizons[horizon_colours] = {0x0072B2, 0xE69F00, 0xD55E00,
                                                        0x009E73, 0xCC79A7, 0x56B4E9};
        std::copy(std::begin(horizons), std::end(horizons), l.horizon);
    } else {
        l.paper = 0x000000, l.ink = 0xFFFF55;
        l.time_colour = 0xFFFF55, l.unmigrated_colour = 0x55FFFF, l.migrated_colour = 0xFF5555;
        l.shift_colour = 0xAAAAAA;
        constexpr uint32_t horizons[horizon_colours] = {0x55FFFF, 0xFF5555, 0xFFFF55,
                                                        0x55FF55, 0xFF55FF, 0xFFFFFF};
        std::copy(std::begin(horizons), std::end(horizons), l.horizon);
    }
}

// The heights of the three sizes of text, and their lines.
struct text_lines {
    text_size label, title, caption;
    double label_line, title_line, caption_line;
};

text_lines measure_lines(canvas* measure) {
    text_lines t;
    t.label = canvas_measure(measure, "0", label_size);
    t.title = canvas_measure(measure, "0", title_size);
    t.caption = canvas_measure(measure, "0", caption_size);
    t.label_line = t.label.ascent + t.label.descent;
    t.title_line = t.title.ascent + t.title.descent;
    t.caption_line = t.caption.ascent + t.caption.descent;
    return t;
}

// The panels top to bottom (time above depth, with a row between them for
// the depth panel's exaggeration), their vertical ticks, and the left margin
// that holds their labels and titles; false when the page is too small.
bool lay_out_panels(const report_settings& s, const report_extents& e,
                    const report_content& content, canvas* measure, const text_lines& t,
                    bool own_row, int legend_rows, page_layout& l, double& left) {
    const bool depth = content.unmigrated || content.migrated;
    const bool two = content.time && depth;
    const double between = major_tick + 1 + t.label_line + 2;
    const double below = major_tick + label_gap + t.label_line + title_gap + t.title_line +
                         row_gap + t.caption_line + page_pad;
    double top = page_pad + std::max(legend_rows, 1) * (t.label_line + row_gap);
    double available = s.height - top - below - (two ? between : 0);
    // The depth panel's exaggeration stands at the right of the legend's row
    // when it is the top panel and there is room, else in a row of its own.
    if (depth && !two && own_row) {
        top += t.label_line + row_gap;
        available -= t.label_line + row_gap;
    }
    const double panel_height = two ? available / 2 : available;
    if (panel_height < 3 * t.label_line) return false;

    if (content.time) {
        l.time.shown = true;
        l.time.v_max = e.t_max;
        l.time.y = top;
        l.time.height = panel_height;
        l.time.title = titled("Two-way time", s.time_unit);
    }
    if (depth) {
        l.depth.shown = true;
        l.depth.v_max = e.z_max;
        l.depth.y = two ? top + panel_height + between : top;
        l.depth.height = panel_height;
        l.depth.title = titled("Depth", s.distance_unit);
    }
    (depth ? l.depth : l.time).distance_labels = true;

    left = page_pad;
    for (panel* p : {&l.time, &l.depth}) {
        if (!p->shown) continue;
        p->ticks = vertical_ticks(p->v_max, p->height, t.label_line);
        if (p->ticks.count() < 2) return false;
        if (text_width(measure, p->title, title_size) > p->height + (two ? 0 : top + below))
            return false;
        left = std::fmax(left, page_pad + t.title_line + title_gap +
                                   widest_label(measure, p->ticks) + label_gap + major_tick);
    }
    return true;
}

// The distance ticks, and the margins that make room for their labels: the
// labels are centred on their ticks, so the first and last may reach past
// the frame. Gives the panels' width, 0 when the page is too small.
double lay_out_distance(const report_settings& s, canvas* measure, double label_line,
                        page_layout& l, double& left) {
    double right = page_pad + 20;
    for (int pass = 0; pass < 4; ++pass) {
        const double width = s.width - left - right;
        if (width < 3 * label_line) return 0;
        const double scale = width / (l.hi - l.lo);
        l.distance_ticks = choose_ticks(l.lo, l.hi, [&](const axis_ticks& t) {
            double last_half = 0;
            for (long i = t.first; i <= t.last; ++i) {
                const double half = text_width(measure, tick_text(t, i), label_size) / 2;
                if (i > t.first && t.step * scale < last_half + half + label_space) return false;
                last_half = half;
            }
            return true;
        });
        const axis_ticks& t = l.distance_ticks;
        if (t.count() < 2) return 0;
        const double first_half = text_width(measure, tick_text(t, t.first), label_size) / 2;
        const double last_half = text_width(measure, tick_text(t, t.last), label_size) / 2;
        const double need_left = page_pad + first_half - (t.value(t.first) - l.lo) * scale;
        const double need_right = page_pad + last_half - (l.hi - t.value(t.last)) * scale;
        const double new_left = std::fmax(left, need_left);
        const double new_right = std::fmax(page_pad, need_right);
        if (new_left <= left && std::fabs(new_right - right) < 0.01) break;
        left = new_left;
        right = new_right;
    }
    const double width = s.width - left - right;
    return width < 3 * label_line ? 0 : width;
}

// The width of an entry, its sample and its label.
double entry_width(canvas* measure, const legend_entry& e) {
    return legend_sample + legend_sample_gap + text_width(measure, e.label, label_size);
}

// Places the legend's entries in rows from x to right, the first row's
// baseline at baseline; the number of rows, 0 when an entry is wider than
// the room, and the end of the last row.
int flow_legend(canvas* measure, std::vector<legend_entry>& legend, double x, double right,
                double baseline, double line, double& last_end) {
    int rows = legend.empty() ? 0 : 1;
    double at = x;
    for (legend_entry& e : legend) {
        const double w = entry_width(measure, e);
        if (x + w > right) return 0;
        if (at > x && at + w > right) {
            at = x;
            ++rows;
        }
        e.x = at;
        e.baseline = baseline + (rows - 1) * line;
        at += w + legend_space;
    }
    last_end = at - legend_space;
    return rows;
}

// The depth panel's exaggeration, beside the legend's row, in a row of its
// own, or between the two panels; false when it does not fit beside the
// legend (crowded).
bool place_exaggeration(const report_content& content, canvas* measure, const text_lines& t,
                        bool own_row, double legend_end, page_layout& l) {
    const double ve = (l.depth.height / l.depth.v_max) / (l.depth.width / (l.hi - l.lo));
    l.exaggeration.text = exaggeration_text(ve);
    const double w = text_width(measure, l.exaggeration.text, label_size);
    l.exaggeration.x = l.depth.x + l.depth.width - w;
    if (content.time) {
        l.exaggeration.y = l.depth.y - 2 - t.label.descent;
    } else {
        const double last_row = l.legend.empty() ? l.legend_baseline : l.legend.back().baseline;
        if (own_row) {
            l.exaggeration.y = last_row + t.label_line + row_gap;
        } else {
            l.exaggeration.y = last_row;
            if (!l.legend.empty() && legend_end + legend_space > l.exaggeration.x) return false;
        }
    }
    return true;
}

// The layout, with the depth panel's exaggeration in a row of its own under
// the legend's or at the legend row's right; crowded says that it did not fit
// there. Top to bottom: the legend's row, the panels, the distance labels and
// title, the caption.
result lay_out_with(const report_settings& s, const report_extents& e,
                    const report_content& content, const legend_horizons& horizons, canvas* measure,
                    bool own_row, bool& crowded, page_layout& out) {
    const bool depth = content.unmigrated || content.migrated;
    if (result r = check_extents(e, content, depth); !r.ok()) return r;
    const result too_small = failure("cannot lay out the report figure on a page of " +
                                     s.size_text + ": it is too small for the labels and titles");

    page_layout l;
    l.width = s.width;
    l.height = s.height;
    l.lo = e.top_left;
    l.hi = e.x_max;
    choose_colours(s.palette, l);
    const text_lines t = measure_lines(measure);
    l.legend = legend_entries(s, content, l, horizons);
    l.legend_baseline = page_pad + t.label.ascent;
    const double line = t.label_line + row_gap;
    double legend_end = 0;
    const int rows = flow_legend(measure, l.legend, page_pad, s.width - page_pad, l.legend_baseline,
                                 line, legend_end);
    if (rows == 0 && !l.legend.empty()) return too_small;

    double left = 0;
    if (!lay_out_panels(s, e, content, measure, t, own_row, rows, l, left)) return too_small;
    const double width = lay_out_distance(s, measure, t.label_line, l, left);
    if (width == 0) return too_small;
    for (panel* p : {&l.time, &l.depth}) {
        p->x = left;
        p->width = width;
    }

    const panel& bottom_panel = depth ? l.depth : l.time;
    const double bottom = bottom_panel.y + bottom_panel.height;
    const double labels_baseline = bottom + major_tick + label_gap + t.label.ascent;
    l.distance_title.text = titled("Distance", s.distance_unit);
    l.distance_title.x =
        left + (width - text_width(measure, l.distance_title.text, title_size)) / 2;
    l.distance_title.y = labels_baseline + t.label.descent + title_gap + t.title.ascent;
    l.caption_baseline = l.distance_title.y + t.title.descent + row_gap + t.caption.ascent;
    l.caption_left = left;

    // The legend starts over the panels where it takes as many rows there.
    std::vector<legend_entry> over_panels = l.legend;
    double over_end = 0;
    if (flow_legend(measure, over_panels, left, left + width, l.legend_baseline, line, over_end) ==
        rows) {
        l.legend.swap(over_panels);
        legend_end = over_end;
    }
    if (depth && !place_exaggeration(content, measure, t, own_row, legend_end, l)) {
        crowded = true;
        return too_small;
    }
    out = l;
    return success();
}

}  // namespace

result lay_out(const report_settings& settings, const report_extents& extents,
               const report_content& content, const legend_horizons& horizons, canvas* measure,
               page_layout& layout) {
    bool crowded = false;
    result r = lay_out_with(settings, extents, content, horizons, measure, false, crowded, layout);
    if (crowded)
        r = lay_out_with(settings, extents, content, horizons, measure, true, crowded, layout);
    return r;
}
