#include "report/layout/layout.h"

#include <cmath>
#include <cstdio>

namespace {

double text_width(canvas* measure, const std::string& text, double size) {
    return canvas_measure(measure, text, size).width;
}

// The widest label of the ticks.
double widest_label(canvas* measure, const axis_ticks& t) {
    double widest = 0;
    for (long i = t.first; i <= t.last; ++i) {
        widest =
            std::fmax(widest, text_width(measure, tick_label(t.value(i), t.decimals), label_size));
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

int legend_entries(const report_settings& settings, const report_content& content,
                   const page_layout& layout, legend_entry (&entries)[4]) {
    int n = 0;
    const double w = settings.line_width;
    if (content.time) entries[n++] = {"as picked", layout.time_colour, w};
    if (content.unmigrated) entries[n++] = {"vertical rays", layout.unmigrated_colour, w};
    if (content.migrated) entries[n++] = {"migrated", layout.migrated_colour, w};
    if (settings.shifts && content.unmigrated && content.migrated) {
        entries[n++] = {"migration shift", layout.shift_colour, shift_width};
    }
    return n;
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
        // Okabe and Ito's bluish green, blue and vermillion.
        l.time_colour = 0x009E73, l.unmigrated_colour = 0x0072B2, l.migrated_colour = 0xD55E00;
        l.shift_colour = 0xB0B0B0;
    } else {
        l.paper = 0x000000, l.ink = 0xFFFF55;
        l.time_colour = 0xFFFF55, l.unmigrated_colour = 0x55FFFF, l.migrated_colour = 0xFF5555;
        l.shift_colour = 0xAAAAAA;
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
                    bool own_row, page_layout& l, double& left) {
    const bool depth = content.unmigrated || content.migrated;
    const bool two = content.time && depth;
    const double between = major_tick + 1 + t.label_line + 2;
    const double below = major_tick + label_gap + t.label_line + title_gap + t.title_line +
                         row_gap + t.caption_line + page_pad;
    double top = page_pad + t.label_line + row_gap;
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
                const double half =
                    text_width(measure, tick_label(t.value(i), t.decimals), label_size) / 2;
                if (i > t.first && t.step * scale < last_half + half + label_space) return false;
                last_half = half;
            }
            return true;
        });
        const axis_ticks& t = l.distance_ticks;
        if (t.count() < 2) return 0;
        const double first_half =
            text_width(measure, tick_label(t.value(t.first), t.decimals), label_size) / 2;
        const double last_half =
            text_width(measure, tick_label(t.value(t.last), t.decimals), label_size) / 2;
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

// The legend's width, from its entries' samples and labels.
double legend_width_of(const report_settings& s, const report_content& content,
                       const page_layout& l, canvas* measure) {
    legend_entry entries[4];
    const int n = legend_entries(s, content, l, entries);
    double width = 0;
    for (int i = 0; i < n; ++i) {
        width += (i > 0 ? legend_space : 0) + legend_sample + legend_sample_gap +
                 text_width(measure, entries[i].label, label_size);
    }
    return width;
}

// The depth panel's exaggeration, beside the legend's row, in a row of its
// own, or between the two panels; false when it does not fit beside the
// legend (crowded).
bool place_exaggeration(const report_content& content, canvas* measure, const text_lines& t,
                        bool own_row, double legend_width, page_layout& l) {
    const double ve = (l.depth.height / l.depth.v_max) / (l.depth.width / (l.hi - l.lo));
    l.exaggeration.text = exaggeration_text(ve);
    const double w = text_width(measure, l.exaggeration.text, label_size);
    l.exaggeration.x = l.depth.x + l.depth.width - w;
    if (content.time) {
        l.exaggeration.y = l.depth.y - 2 - t.label.descent;
    } else if (own_row) {
        l.exaggeration.y = l.legend_baseline + t.label_line + row_gap;
    } else {
        l.exaggeration.y = l.legend_baseline;
        if (l.legend_x + legend_width + legend_space > l.exaggeration.x) return false;
    }
    return true;
}

// The layout, with the depth panel's exaggeration in a row of its own under
// the legend's or at the legend row's right; crowded says that it did not fit
// there. Top to bottom: the legend's row, the panels, the distance labels and
// title, the caption.
result lay_out_with(const report_settings& s, const report_extents& e,
                    const report_content& content, canvas* measure, bool own_row, bool& crowded,
                    page_layout& out) {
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
    const double legend_width = legend_width_of(s, content, l, measure);

    double left = 0;
    if (!lay_out_panels(s, e, content, measure, t, own_row, l, left)) return too_small;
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

    if (legend_width > s.width - 2 * page_pad) return too_small;
    l.legend_x = legend_width <= width ? left : page_pad;
    l.legend_baseline = page_pad + t.label.ascent;
    if (depth && !place_exaggeration(content, measure, t, own_row, legend_width, l)) {
        crowded = true;
        return too_small;
    }
    out = l;
    return success();
}

}  // namespace

result lay_out(const report_settings& settings, const report_extents& extents,
               const report_content& content, canvas* measure, page_layout& layout) {
    bool crowded = false;
    result r = lay_out_with(settings, extents, content, measure, false, crowded, layout);
    if (crowded) r = lay_out_with(settings, extents, content, measure, true, crowded, layout);
    return r;
}
