#include <algorithm>
#include <cmath>

#include "report/drawing/figure.h"

namespace {

// Device pixels of line, summed over the paths' segments, beyond which a PNG
// page's lines are drawn by our own rasterizer: cairo's takes some 0.1 s
// for this many (bench/report_zigzag.sh), and longer than linearly beyond.
constexpr double cairo_line_pixels = 2e6;

// Whether cairo would take long over the paths on the PNG page.
bool too_long_for_cairo(const std::vector<page_point>& v, double pixels_per_pt) {
    double pixels = 0;
    for (size_t k = 1; k < v.size(); ++k)
        pixels += std::max(std::fabs(v[k].x - v[k - 1].x), std::fabs(v[k].y - v[k - 1].y)) *
                      pixels_per_pt +
                  1;
    return pixels > cairo_line_pixels;
}

// The paths by our own rasterizer: every segment a round-ended stroke, the
// strokes joined as their union, which is what cairo's round joins give.
void mask_paths(canvas* c, const path_store& paths) {
    const std::vector<page_point>& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    canvas_mask_begin(c);
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : v.size();
        if (end - starts[i] == 1)
            canvas_mask_line(c, v[starts[i]].x, v[starts[i]].y, v[starts[i]].x, v[starts[i]].y);
        for (size_t k = starts[i] + 1; k < end; ++k)
            canvas_mask_line(c, v[k - 1].x, v[k - 1].y, v[k].x, v[k].y);
    }
    canvas_mask_paint(c);
}

void draw_paths(canvas* c, const path_store& paths, uint32_t colour, double width) {
    const std::vector<page_point>& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    if (starts.empty()) return;
    canvas_colour(c, colour);
    canvas_line_width(c, width);
    canvas_line_style(c, true);
    const double pixels_per_pt = canvas_pixels_per_pt(c);
    if (pixels_per_pt > 0 && too_long_for_cairo(v, pixels_per_pt)) return mask_paths(c, paths);
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : v.size();
        canvas_move_to(c, v[starts[i]].x, v[starts[i]].y);
        // A path of one point is drawn as a dot by the round caps.
        if (end - starts[i] == 1) canvas_line_to(c, v[starts[i]].x, v[starts[i]].y);
        for (size_t k = starts[i] + 1; k < end; ++k) canvas_line_to(c, v[k].x, v[k].y);
        // Stroked in parts: cairo's stroker takes far longer over one path
        // of a million pieces than over a thousand paths of a thousand, and
        // opaque lines of one colour look the same either way.
        if (i % 1024 == 1023) canvas_stroke(c);
    }
    canvas_stroke(c);
}

// The vertical axis of a panel: ticks out to the left and their labels,
// right-aligned, and the title reading upward, centred on the panel.
void draw_vertical_axis(canvas* c, const panel& p, double label_mid) {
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
        const std::string text = tick_label(t.value(i), t.decimals);
        const double w = canvas_measure(c, text, label_size).width;
        canvas_text(c, p.x - major_tick - label_gap - w, p.y + t.value(i) * scale + label_mid, text,
                    label_size, false);
    }
    const text_size title = canvas_measure(c, p.title, title_size);
    canvas_text(c, page_pad + title.ascent, p.y + (p.height + title.width) / 2, p.title, title_size,
                true);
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
        const std::string text = tick_label(t.value(i), t.decimals);
        const text_size size = canvas_measure(c, text, label_size);
        canvas_text(c, p.x + (t.value(i) - l.lo) * scale - size.width / 2,
                    bottom + major_tick + label_gap + size.ascent, text, label_size, false);
    }
}

void draw_legend(canvas* c, const figure& f) {
    const page_layout& l = f.layout;
    legend_entry entries[4];
    const int n = legend_entries(f.settings, f.content, l, entries);
    const double mid =
        l.legend_baseline - 0.3 * label_size;  // about the height of a lower-case x's middle
    double x = l.legend_x;
    for (int i = 0; i < n; ++i) {
        canvas_colour(c, entries[i].colour);
        canvas_line_width(c, entries[i].width);
        canvas_line_style(c, true);
        canvas_move_to(c, x + entries[i].width / 2, mid);
        canvas_line_to(c, x + legend_sample - entries[i].width / 2, mid);
        canvas_stroke(c);
        x += legend_sample + legend_sample_gap;
        canvas_colour(c, l.ink);
        canvas_text(c, x, l.legend_baseline, entries[i].label, label_size, false);
        x += canvas_measure(c, entries[i].label, label_size).width + legend_space;
    }
}

// The caption under everything: beside the panels if it fits, else from the
// page's margin, in smaller type if it must be.
void draw_caption(canvas* c, const figure& f) {
    const page_layout& l = f.layout;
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

}  // namespace

void draw_figure(const figure& f, canvas* c) {
    const page_layout& l = f.layout;
    canvas_colour(c, l.paper);
    canvas_paint(c);

    const double w = f.settings.line_width;
    if (l.time.shown) {
        canvas_clip(c, l.time.x, l.time.y, l.time.width, l.time.height);
        draw_paths(c, f.paths[0], l.time_colour, w);
        canvas_unclip(c);
    }
    if (l.depth.shown) {
        canvas_clip(c, l.depth.x, l.depth.y, l.depth.width, l.depth.height);
        if (!f.shifts.empty()) {
            canvas_colour(c, l.shift_colour);
            canvas_line_width(c, shift_width);
            canvas_line_style(c, true);
            for (const connector& s : f.shifts) {
                canvas_move_to(c, s.from.x, s.from.y);
                canvas_line_to(c, s.to.x, s.to.y);
            }
            canvas_stroke(c);
        }
        draw_paths(c, f.paths[1], l.unmigrated_colour, w);
        draw_paths(c, f.paths[2], l.migrated_colour, w);
        canvas_unclip(c);
    }

    const text_size label = canvas_measure(c, "0", label_size);
    const double label_mid = (label.ascent - label.descent) / 2;
    for (const panel* p : {&l.time, &l.depth}) {
        if (!p->shown) continue;
        canvas_colour(c, l.ink);
        canvas_line_style(c, false);
        canvas_line_width(c, frame_width);
        canvas_rectangle(c, p->x, p->y, p->width, p->height);
        canvas_stroke(c);
        canvas_line_width(c, tick_width);
        draw_vertical_axis(c, *p, label_mid);
        draw_distance_axis(c, l, *p);
    }
    canvas_colour(c, l.ink);
    canvas_text(c, l.distance_title.x, l.distance_title.y, l.distance_title.text, title_size,
                false);
    if (!l.exaggeration.text.empty()) {
        canvas_text(c, l.exaggeration.x, l.exaggeration.y, l.exaggeration.text, label_size, false);
    }
    draw_legend(c, f);
    canvas_colour(c, l.ink);
    draw_caption(c, f);
}
