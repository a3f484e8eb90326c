#include "report/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "report/layout/legend.h"

namespace {

double text_width(canvas* measure, const std::string& text, double size) {
    return canvas_measure(measure, text, size).width;
}

// The widest label of the ticks.
double widest_label(canvas* measure, const axis_ticks& t, double size) {
    double widest = 0;
    for (long i = t.first; i <= t.last; ++i) {
        widest = std::fmax(widest, text_width(measure, tick_text(t, i), size));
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
// numbers from 10 on; one asked for as the user wrote it.
std::string exaggeration_text(double ve, double asked) {
    char text[48];
    if (asked > 0) {
        std::snprintf(text, sizeof text, "V.E. %.10g:1", asked);
    } else if (ve >= 9.95) {
        std::snprintf(text, sizeof text, "V.E. %.0f:1", ve);
    } else if (ve >= 0.995) {
        std::snprintf(text, sizeof text, "V.E. %.1f:1", ve);
    } else {
        std::snprintf(text, sizeof text, "V.E. %.2g:1", ve);
    }
    return text;
}

bool finite(double v) { return std::isfinite(v); }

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

// One way of laying out the page, tried in turn until one fits: the type
// sizes, where the depth panel's exaggeration stands, and the largest panels that give the
// exaggeration asked for.
struct attempt {
    double label = label_size, title = title_size;
    bool own_row = false;  // the exaggeration in a row of its own
    double most_height = std::numeric_limits<double>::infinity();
    double most_width = std::numeric_limits<double>::infinity();
};

// The heights of the three sizes of text, and their lines.
struct text_lines {
    text_size label, title, caption;
    double label_line, title_line, caption_line;
};

text_lines measure_lines(canvas* measure, const attempt& a) {
    text_lines t;
    t.label = canvas_measure(measure, "0", a.label);
    t.title = canvas_measure(measure, "0", a.title);
    t.caption = canvas_measure(measure, "0", caption_size);
    t.label_line = t.label.ascent + t.label.descent;
    t.title_line = t.title.ascent + t.title.descent;
    t.caption_line = t.caption.ascent + t.caption.descent;
    return t;
}

// The height of the distance labels and their title under the lowest panel.
double below_title(const text_lines& t) {
    return major_tick + label_gap + t.label_line + title_gap + t.title_line;
}

// The height of what stands under the lowest panel: the distance labels,
// their title and the caption.
double height_below(const report_settings& s, const text_lines& t) {
    const double caption = s.caption == report_caption_kind::none ? 0 : row_gap + t.caption_line;
    return below_title(t) + caption + page_pad;
}

// The panels top to bottom (time above depth, with a row between them for
// the depth panel's exaggeration), their vertical ticks, and the left margin
// that holds their labels and titles; false when the page is too small.
bool lay_out_panels(const report_settings& s, const report_extents& e,
                    const report_content& content, canvas* measure, const text_lines& t,
                    const attempt& a, int legend_rows, page_layout& l, double& left) {
    const bool depth = content.unmigrated || content.migrated;
    const bool two = content.time && depth;
    const double between = major_tick + 1 + t.label_line + 2;
    const double below = height_below(s, t);
    double top = page_pad + std::max(legend_rows, 1) * (t.label_line + row_gap);
    double available = s.height - top - below - (two ? between : 0);
    // The depth panel's exaggeration stands at the right of the legend's row
    // when it is the top panel and there is room, else in a row of its own.
    if (depth && !two && a.own_row) {
        top += t.label_line + row_gap;
        available -= t.label_line + row_gap;
    }
    const double panel_height = std::fmin(two ? available / 2 : available, a.most_height);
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
        // A title is centred on its panel; a longer one as near that as
        // its room allows: from the page's top margin (the legend stays
        // right of the titles) or the middle of the row between two panels
        // to that middle or the distance axis's title.
        const double w = text_width(measure, p->title, a.title);
        const double room_top = p == &l.depth && two ? p->y - between / 2 : page_pad;
        const double room_bottom = p == &l.time && two ? p->y + p->height + between / 2
                                                       : p->y + p->height + below_title(t);
        if (w > room_bottom - room_top) return false;
        const double centre =
            std::clamp(p->y + p->height / 2, room_top + w / 2, room_bottom - w / 2);
        p->title_bottom = centre + w / 2;
        left =
            std::fmax(left, page_pad + t.title_line + title_gap +
                                widest_label(measure, p->ticks, a.label) + label_gap + major_tick);
    }
    return true;
}

// The distance ticks, and the margins that make room for their labels: the
// labels are centred on their ticks, so the first and last may reach past
// the frame. Gives the panels' width, at most most_width, and the right
// margin they need; 0 when the page is too small.
double lay_out_distance(const report_settings& s, canvas* measure, double label_line, double size,
                        double most_width, page_layout& l, double& left, double& right) {
    right = page_pad + 20;
    double width = 0;
    for (int pass = 0; pass < 4; ++pass) {
        width = std::fmin(s.width - left - right, most_width);
        if (width < 3 * label_line) return 0;
        const double scale = width / (l.hi - l.lo);
        l.distance_ticks = choose_ticks(l.lo, l.hi, [&](const axis_ticks& t) {
            double last_half = 0;
            for (long i = t.first; i <= t.last; ++i) {
                const double half = text_width(measure, tick_text(t, i), size) / 2;
                if (i > t.first && t.step * scale < last_half + half + label_space) return false;
                last_half = half;
            }
            return true;
        });
        const axis_ticks& t = l.distance_ticks;
        if (t.count() < 2) return 0;
        const double first_half = text_width(measure, tick_text(t, t.first), size) / 2;
        const double last_half = text_width(measure, tick_text(t, t.last), size) / 2;
        const double need_left = page_pad + first_half - (t.value(t.first) - l.lo) * scale;
        const double need_right = page_pad + last_half - (l.hi - t.value(t.last)) * scale;
        const double new_left = std::fmax(left, need_left);
        const double new_right = std::fmax(page_pad, need_right);
        if (new_left <= left && std::fabs(new_right - right) < 0.01) break;
        left = new_left;
        right = new_right;
    }
    width = std::fmin(s.width - left - right, most_width);
    return width < 3 * label_line ? 0 : width;
}

// The depth panel's exaggeration, beside the legend's row, in a row of its
// own, or between the two panels; false when it does not fit beside the
// legend (crowded).
bool place_exaggeration(const report_settings& s, const report_content& content, canvas* measure,
                        const text_lines& t, const attempt& a, double legend_end, page_layout& l) {
    const double ve = (l.depth.height / l.depth.v_max) / (l.depth.width / (l.hi - l.lo));
    l.exaggeration.text = exaggeration_text(ve, s.ve);
    const double w = text_width(measure, l.exaggeration.text, a.label);
    l.exaggeration.x = l.depth.x + l.depth.width - w;
    if (content.time) {
        l.exaggeration.y = l.depth.y - 2 - t.label.descent;
    } else {
        const double last_row = l.legend.empty() ? l.legend_baseline : l.legend.back().baseline;
        if (a.own_row) {
            l.exaggeration.y = last_row + t.label_line + row_gap;
        } else {
            l.exaggeration.y = last_row;
            if (!l.legend.empty() && legend_end + legend_space > l.exaggeration.x) return false;
        }
    }
    return true;
}

// The panels' letters at their top left, inside the frame.
void place_letters(const text_lines& t, page_layout& l) {
    int n = 0;
    for (const panel* p : {&l.time, &l.depth}) {
        if (!p->shown) continue;
        l.letters[n].text = n == 0 ? "(a)" : "(b)";
        l.letters[n].x = p->x + letter_pad;
        l.letters[n].y = p->y + letter_pad + t.label.ascent;
        ++n;
    }
}

// The panels for legend_rows rows of legend above them, as wide as the page
// allows, and their left edge; false when the page is too small.
bool frame_panels(const report_settings& s, const report_extents& e, const report_content& content,
                  canvas* measure, const text_lines& t, const attempt& a, int legend_rows,
                  page_layout& l, double& left, double& width) {
    double right = 0;
    if (!lay_out_panels(s, e, content, measure, t, a, legend_rows, l, left)) return false;
    width = lay_out_distance(s, measure, t.label_line, a.label, a.most_width, l, left, right);
    if (width == 0) return false;
    // Panels narrowed to an exaggeration stand in the middle of the page.
    const double shift = std::fmax(0, (s.width - left - right - width) / 2);
    left += shift;
    l.title_x = page_pad + shift;
    for (panel* p : {&l.time, &l.depth}) {
        p->x = left;
        p->width = width;
    }
    return true;
}

// The layout of one attempt; crowded says that the exaggeration did not fit
// beside the legend. Top to bottom: the legend's rows, the panels, the
// distance labels and title, the caption.
bool lay_out_as(const report_settings& s, const report_extents& e, const report_content& content,
                const legend_horizons& horizons, canvas* measure, const attempt& a, bool& crowded,
                page_layout& l) {
    const bool depth = content.unmigrated || content.migrated;
    l = page_layout();
    l.width = s.width;
    l.height = s.height;
    l.label_size = a.label;
    l.title_size = a.title;
    l.lo = e.top_left;
    l.hi = e.x_max;
    choose_colours(s.palette, l);
    l.by_horizon = colours_by_horizon(s, content, horizons.count);
    const text_lines t = measure_lines(measure, a);
    l.legend = legend_entries(s, content, l, horizons);
    l.legend_baseline = page_pad + t.label.ascent;
    const double line = t.label_line + row_gap;
    double legend_end = 0;
    int rows = flow_legend(measure, l.legend, page_pad, s.width - page_pad, l.legend_baseline, line,
                           a.label, legend_end);
    if (rows == 0 && !l.legend.empty()) return false;
    // The legend stands over the panels, or reaches on into the right margin
    // where it needs fewer rows so; as many as the room above the panels.
    double left = 0, width = 0;
    for (int round = 0;; ++round) {
        if (!frame_panels(s, e, content, measure, t, a, rows, l, left, width)) return false;
        std::vector<legend_entry> placed = l.legend;
        int placed_rows = flow_legend(measure, placed, left, left + width, l.legend_baseline, line,
                                      a.label, legend_end);
        if (placed_rows == 0 || placed_rows > rows) {
            placed = l.legend;
            placed_rows = flow_legend(measure, placed, left, s.width - page_pad, l.legend_baseline,
                                      line, a.label, legend_end);
        }
        if (placed_rows == 0 && !placed.empty()) return false;
        if (placed_rows <= rows) {
            l.legend.swap(placed);
            break;
        }
        if (round == 3) return false;
        rows = placed_rows;
    }

    const panel& bottom_panel = depth ? l.depth : l.time;
    const double bottom = bottom_panel.y + bottom_panel.height;
    const double labels_baseline = bottom + major_tick + label_gap + t.label.ascent;
    l.distance_title.text = titled("Distance", s.distance_unit);
    l.distance_title.x = left + (width - text_width(measure, l.distance_title.text, a.title)) / 2;
    l.distance_title.y = labels_baseline + t.label.descent + title_gap + t.title.ascent;
    l.caption_baseline = l.distance_title.y + t.title.descent + row_gap + t.caption.ascent;
    l.caption_left = left;

    if (depth && !place_exaggeration(s, content, measure, t, a, legend_end, l)) {
        crowded = true;
        return false;
    }
    if (s.panel_letters) place_letters(t, l);
    return true;
}

// The attempt laid out, its panels narrowed or shortened until the depth
// panel's exaggeration is the one asked for.
bool lay_out_exaggerated(const report_settings& s, const report_extents& e,
                         const report_content& content, const legend_horizons& horizons,
                         canvas* measure, attempt a, bool& crowded, page_layout& l) {
    if (!lay_out_as(s, e, content, horizons, measure, a, crowded, l)) return false;
    if (s.ve <= 0 || !l.depth.shown) return true;
    // Labels and margins change with the panels' size: a few rounds settle.
    for (int round = 0; round < 8; ++round) {
        const double width = l.depth.width, height = l.depth.height;
        const double wanted = s.ve * width * e.z_max / (e.x_max - e.top_left);
        if (std::fabs(wanted - height) <= 1e-4 * height) return true;
        if (wanted < height) {
            a.most_height = std::fmin(a.most_height, wanted);
        } else {
            a.most_width =
                std::fmin(a.most_width, height * (e.x_max - e.top_left) / (s.ve * e.z_max));
        }
        if (!lay_out_as(s, e, content, horizons, measure, a, crowded, l)) return false;
    }
    return true;
}

// The attempts, from the roomiest: the full type sizes, then smaller type;
// each with the exaggeration beside the legend, then in a row of its own.
bool lay_out_any(const report_settings& s, const report_extents& e, const report_content& content,
                 const legend_horizons& horizons, canvas* measure, page_layout& l) {
    const attempt types[] = {
        {label_size, title_size},
        {smallest_type, smallest_type + 0.5},
        {smallest_type, smallest_type},
    };
    for (attempt a : types) {
        for (const bool own_row : {false, true}) {
            a.own_row = own_row;
            bool crowded = false;
            if (lay_out_exaggerated(s, e, content, horizons, measure, a, crowded, l)) return true;
            if (!crowded) break;
        }
    }
    return false;
}

// The smallest page of the shape asked for on which the figure fits, as
// the user's unit writes it: "9.5x7.1cm"; empty when none up to 200 in.
std::string smallest_page(report_settings s, const report_extents& e, const report_content& content,
                          const legend_horizons& horizons, canvas* measure) {
    struct unit {
        const char* name;
        double points;
    };
    constexpr unit units[] = {{"mm", 72 / 25.4}, {"cm", 72 / 2.54}, {"in", 72}, {"pt", 1}};
    unit shown = units[1];
    for (const unit& u : units) {
        const std::string& t = s.size_text;
        if (t.size() > 2 && t.compare(t.size() - 2, 2, u.name) == 0) shown = u;
    }
    const double width = s.width, height = s.height;
    page_layout l;
    for (double scale = 1.05; std::fmax(width, height) * scale <= 14400; scale *= 1.05) {
        s.width = width * scale;
        s.height = height * scale;
        if (!lay_out_any(s, e, content, horizons, measure, l)) continue;
        char text[64];
        // Rounded up to a tenth of the unit, so that the page named fits.
        std::snprintf(text, sizeof text, "%.10gx%.10g%s",
                      std::ceil(s.width / shown.points * 10) / 10,
                      std::ceil(s.height / shown.points * 10) / 10, shown.name);
        return text;
    }
    return "";
}

}  // namespace

result lay_out(const report_settings& settings, const report_extents& extents,
               const report_content& content, const legend_horizons& horizons, canvas* measure,
               page_layout& layout) {
    const bool depth = content.unmigrated || content.migrated;
    if (result r = check_extents(extents, content, depth); !r.ok()) return r;
    if (lay_out_any(settings, extents, content, horizons, measure, layout)) return success();
    const std::string smallest = smallest_page(settings, extents, content, horizons, measure);
    return failure(
        "cannot lay out the report figure on a page of " + settings.size_text +
        ": it is too small for the labels and titles" +
        (smallest.empty() ? "" : "; the smallest page of this shape that fits is " + smallest));
}
