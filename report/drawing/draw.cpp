#include <algorithm>
#include <cmath>

#include "report/drawing/dashes.h"
#include "report/drawing/figure.h"
#include "report/drawing/panel_map.h"

namespace {

// Device pixels of line, summed over the paths' segments, beyond which a PNG
// page's lines are drawn by our own rasterizer: cairo's takes some 0.1 s
// for this many (bench/report_zigzag.sh), and longer than linearly beyond.
constexpr double cairo_line_pixels = 2e6;

// Whether cairo would take long over the paths on the PNG page.
bool too_long_for_cairo(const vertex_list& v, const panel_map& m, double pixels_per_pt) {
    double pixels = 0;
    for (size_t k = 1; k < v.size(); ++k) {
        const double dx = std::fabs(v[k].x - v[k - 1].x) * m.sx;
        const double dy = std::fabs(v[k].y - v[k - 1].y) * m.sy;
        pixels += std::max(dx, dy) * pixels_per_pt + 1;
    }
    return pixels > cairo_line_pixels;
}

// The paths by our own rasterizer: every segment a round-ended stroke, the
// strokes joined as their union, which is what cairo's round joins give.
void mask_paths(canvas* c, const path_store& paths, const panel_map& m) {
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    canvas_mask_begin(c);
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : v.size();
        const page_point first = m(v[starts[i]]);
        if (end - starts[i] == 1) canvas_mask_line(c, first.x, first.y, first.x, first.y);
        page_point last = first;
        for (size_t k = starts[i] + 1; k < end; ++k) {
            const page_point p = m(v[k]);
            canvas_mask_line(c, last.x, last.y, p.x, p.y);
            last = p;
        }
    }
    canvas_mask_paint(c);
}

void draw_paths(canvas* c, const path_store& paths, const panel_map& m) {
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    if (starts.empty()) return;
    const double pixels_per_pt = canvas_pixels_per_pt(c);
    if (pixels_per_pt > 0 && too_long_for_cairo(v, m, pixels_per_pt))
        return mask_paths(c, paths, m);
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : v.size();
        const page_point first = m(v[starts[i]]);
        canvas_move_to(c, first.x, first.y);
        // A path of one point is drawn as a dot by the round caps.
        if (end - starts[i] == 1) canvas_line_to(c, first.x, first.y);
        for (size_t k = starts[i] + 1; k < end; ++k) {
            const page_point p = m(v[k]);
            canvas_line_to(c, p.x, p.y);
        }
        // Stroked in parts: cairo's stroker takes far longer over one path
        // of a million pieces than over a thousand paths of a thousand, and
        // opaque lines of one colour look the same either way.
        if (i % 1024 == 1023) canvas_stroke(c);
    }
    canvas_stroke(c);
}

// The vertical axis of a panel: ticks out to the left and their labels,
// right-aligned, and the title reading upward, centred on the panel.
void draw_vertical_axis(canvas* c, const page_layout& l, const panel& p, double label_mid) {
    const axis_ticks& t = p.ticks;
    const double scale = p.height / p.v_max;
    for (long i = t.first * t.minor; i <= t.last * t.minor + t.minor - 1; ++i) {
        const double v = static_cast<double>(i) * t.step / t.minor;
        if (v > p.v_max * (1 + 1e-9) || i < 0) continue;
        const double y = p.y + v * scale;
        const bool major = i % t.minor == 0;
        if (!major && scale * t.step / t.minor < 2) continue;
        canvas_move_to(c, p.x, y);
        canvas_line_to(c, p.x - (major ? major_tick : minor_tick), y);
    }
    canvas_stroke(c);
    for (long i = t.first; i <= t.last; ++i) {
        const std::string text = tick_text(t, i);
        const double w = canvas_measure(c, text, l.label_size).width;
        canvas_text(c, p.x - major_tick - label_gap - w, p.y + t.value(i) * scale + label_mid, text,
                    l.label_size, false);
    }
    const text_size title = canvas_measure(c, p.title, l.title_size);
    canvas_text(c, l.title_x + title.ascent, p.title_bottom, p.title, l.title_size, true);
}

// The distance ticks under a panel, and their labels when it has them.
void draw_distance_axis(canvas* c, const page_layout& l, const panel& p) {
    const axis_ticks& t = l.distance_ticks;
    const double scale = p.width / (l.hi - l.lo);
    const double bottom = p.y + p.height;
    const double minor_scale = scale * t.step / t.minor;
    for (long i = t.first * t.minor - t.minor; i <= t.last * t.minor + t.minor; ++i) {
        const double x = static_cast<double>(i) * t.step / t.minor;
        if (x < l.lo - 1e-9 * (l.hi - l.lo) || x > l.hi + 1e-9 * (l.hi - l.lo)) continue;
        const bool major = i % t.minor == 0;
        if (!major && minor_scale < 2) continue;
        const double px = p.x + (x - l.lo) * scale;
        canvas_move_to(c, px, bottom);
        canvas_line_to(c, px, bottom + (major ? major_tick : minor_tick));
    }
    canvas_stroke(c);
    if (!p.distance_labels) return;
    for (long i = t.first; i <= t.last; ++i) {
        const std::string text = tick_text(t, i);
        const text_size size = canvas_measure(c, text, l.label_size);
        canvas_text(c, p.x + (t.value(i) - l.lo) * scale - size.width / 2,
                    bottom + major_tick + label_gap + size.ascent, text, l.label_size, false);
    }
}

// Solid, or dashed in proportion to the line's width.
void line_style(canvas* c, bool dashed, double width) {
    const double scale = dash_scale(width);
    canvas_dash(c, dashed ? dash_on * scale : 0, dash_off * scale);
}

// A mark's marker: a diamond about p.
void draw_marker(canvas* c, page_point p) {
    canvas_move_to(c, p.x, p.y - marker_size);
    canvas_line_to(c, p.x + marker_size, p.y);
    canvas_line_to(c, p.x, p.y + marker_size);
    canvas_line_to(c, p.x - marker_size, p.y);
    canvas_fill(c);
}

// The marks of a panel's quantity, clipped at its frame: each marker with
// its label beside it.
void draw_marks(canvas* c, const figure& f, const page_layout& l, const panel& p, bool time) {
    canvas_colour(c, l.ink);
    const text_size digit = canvas_measure(c, "0", l.label_size);
    const double label_mid = (digit.ascent - digit.descent) / 2;
    for (const report_mark& m : f.settings.marks) {
        if (!(time ? m.has_time : m.has_depth)) continue;
        const double v = time ? m.time : m.depth;
        if (!(std::fabs(m.x) < 1e15 && std::fabs(v) < 1e15)) continue;
        const double x = p.x + (m.x - l.lo) * (p.width / (l.hi - l.lo));
        const double y = p.y + v * (p.height / p.v_max);
        // Far off the page there is nothing to draw, and no arithmetic to
        // overflow.
        if (!(std::fabs(x) < 1e6 && std::fabs(y) < 1e6)) continue;
        draw_marker(c, {x, y});
        if (m.label.empty()) continue;
        const double w = canvas_measure(c, m.label, l.label_size).width;
        const double right = x + marker_size + marker_gap;
        const double left = x - marker_size - marker_gap - w;
        // To the right where it fits, else to the left where that leaves
        // more of it inside the frame.
        const bool on_right = right + w <= p.x + p.width || p.x + p.width - right >= x - p.x;
        const double at = on_right ? right : left;
        canvas_text(c, at, y + label_mid, m.label, l.label_size, false);
    }
}

void draw_legend(canvas* c, const page_layout& l) {
    for (const legend_entry& e : l.legend) {
        // about the height of a lower-case x's middle
        const double mid = e.baseline - 0.3 * l.label_size;
        if (e.marker) {
            canvas_colour(c, e.colour);
            draw_marker(c, {e.x + legend_sample / 2, mid});
        } else if (e.width > 0) {
            canvas_colour(c, e.colour);
            canvas_line_width(c, e.width);
            canvas_line_style(c, true);
            line_style(c, e.dashed, e.width);
            canvas_move_to(c, e.x + e.width / 2, mid);
            canvas_line_to(c, e.x + legend_sample - e.width / 2, mid);
            canvas_stroke(c);
            line_style(c, false, e.width);
        }
        canvas_colour(c, l.ink);
        canvas_text(c, e.x + legend_sample + legend_sample_gap, e.baseline, e.label, l.label_size,
                    false);
    }
}

// The horizons of a representation, each store in its colour.
void draw_representation(canvas* c, const figure& f, const page_layout& l, representation which,
                         uint32_t colour, const panel_map& m) {
    canvas_line_width(c, f.settings.line_width);
    canvas_line_style(c, true);
    for (int store = 0; store < horizon_colours; ++store) {
        const path_store& paths = paths_of(f, which, store);
        if (paths.starts().empty()) continue;
        canvas_colour(c, l.by_horizon ? l.horizon[store] : colour);
        draw_paths(c, paths, m);
    }
}

// The caption under everything: beside the panels if it fits, else from the
// page's margin, in smaller type if it must be.
void draw_caption(canvas* c, const figure& f, const page_layout& l) {
    if (f.caption.empty()) return;
    double size = caption_size;
    double width = canvas_measure(c, f.caption, size).width;
    double x = l.caption_left;
    if (x + width > l.width - page_pad) x = page_pad;
    if (x + width > l.width - page_pad) {
        size *= (l.width - 2 * page_pad) / width;
        width = canvas_measure(c, f.caption, size).width;
    }
    canvas_text(c, x, l.caption_baseline, f.caption, size, false);
}

// The panels' letters, on a patch of the paper where a line runs under
// them.
void draw_letters(canvas* c, const page_layout& l) {
    for (const text_place& letter : l.letters) {
        if (letter.text.empty()) continue;
        const text_size size = canvas_measure(c, letter.text, l.label_size);
        canvas_colour(c, l.paper);
        canvas_rectangle(c, letter.x - 1, letter.y - size.ascent - 1, size.width + 2,
                         size.ascent + size.descent + 2);
        canvas_fill(c);
        canvas_colour(c, l.ink);
        canvas_text(c, letter.x, letter.y, letter.text, l.label_size, false);
    }
}

}  // namespace

void draw_figure(const figure& f, const page_layout& l, canvas* c, bool lines) {
    if (lines) {
        canvas_colour(c, l.paper);
        canvas_paint(c);
    }

    if (l.time.shown) {
        const panel_map m = map_between(f.layout.time, l.time);
        canvas_clip(c, l.time.x, l.time.y, l.time.width, l.time.height);
        if (lines) draw_representation(c, f, l, representation::time, l.time_colour, m);
        draw_marks(c, f, l, l.time, true);
        canvas_unclip(c);
    }
    if (l.depth.shown) {
        const panel_map m = map_between(f.layout.depth, l.depth);
        canvas_clip(c, l.depth.x, l.depth.y, l.depth.width, l.depth.height);
        if (lines && !f.shifts.empty()) {
            canvas_colour(c, l.shift_colour);
            canvas_line_width(c, shift_width);
            canvas_line_style(c, true);
            for (const connector& s : f.shifts) {
                const page_point from = m(s.from), to = m(s.to);
                canvas_move_to(c, from.x, from.y);
                canvas_line_to(c, to.x, to.y);
            }
            canvas_stroke(c);
        }
        if (lines) {
            draw_representation(c, f, l, representation::unmigrated, l.unmigrated_colour, m);
            draw_representation(c, f, l, representation::migrated, l.migrated_colour, m);
        }
        draw_marks(c, f, l, l.depth, false);
        canvas_unclip(c);
    }

    const text_size label = canvas_measure(c, "0", l.label_size);
    const double label_mid = (label.ascent - label.descent) / 2;
    for (const panel* p : {&l.time, &l.depth}) {
        if (!p->shown) continue;
        canvas_colour(c, l.ink);
        canvas_line_style(c, false);
        canvas_line_width(c, frame_width);
        canvas_rectangle(c, p->x, p->y, p->width, p->height);
        canvas_stroke(c);
        canvas_line_width(c, tick_width);
        draw_vertical_axis(c, l, *p, label_mid);
        draw_distance_axis(c, l, *p);
    }
    canvas_colour(c, l.ink);
    canvas_text(c, l.distance_title.x, l.distance_title.y, l.distance_title.text, l.title_size,
                false);
    if (!l.exaggeration.text.empty()) {
        canvas_text(c, l.exaggeration.x, l.exaggeration.y, l.exaggeration.text, l.label_size,
                    false);
    }
    draw_legend(c, l);
    canvas_colour(c, l.ink);
    draw_caption(c, f, l);
    draw_letters(c, l);
}
