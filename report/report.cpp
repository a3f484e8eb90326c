// The report figure's stream: the state between report_begin and
// report_finish, and the segments and connectors as they come.
#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

#include "core/run_reset.h"
#include "gfx/device.h"
#include "report/canvas/pdf_join.h"
#include "report/drawing/dashes.h"
#include "report/drawing/figure.h"
#include "report/drawing/pdf_lines.h"
#include "report/layout/legend.h"
#include "report/paths/covered_paths.h"

namespace {

std::unique_ptr<figure> current;  // the figure being made, between report_begin and report_finish
RUN_VARIABLE(current)

// Connectors stand at least 3 mm apart.
constexpr double shift_spacing = 72 * 3 / 25.4;

// cairo and the layout's arithmetic run with floating-point flags of their
// own; the caller's are put back as they were.
class held_flags {
   public:
    held_flags() { std::feholdexcept(&saved); }
    ~held_flags() { std::fesetenv(&saved); }

   private:
    std::fenv_t saved;
};

// Clips the segment from a to b to the rectangle; false when nothing is left.
// t0 and t1 give what is left as parts of the way from a to b.
bool clip(page_point a, page_point b, double left, double top, double right, double bottom,
          double& t0, double& t1) {
    t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // A segment this close to parallel to an edge is taken as parallel,
        // so that no quotient can overflow.
        if (std::fabs(p[i]) < 1e-200) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    return true;
}

// The panel a representation is drawn in.
const panel& panel_of(const figure& f, representation which) {
    return which == representation::time ? f.layout.time : f.layout.depth;
}

page_point to_page(const figure& f, const panel& p, double v_scale, double x, double v) {
    return {p.x + (x - f.layout.lo) * f.x_scale, p.y + v * v_scale};
}

bool within(page_point a, double left, double top, double right, double bottom) {
    return a.x >= left && a.x <= right && a.y >= top && a.y <= bottom;
}

// The margin beyond the frame within which lines are kept, so that the clip
// at the frame shows their full width up to it.
double clip_margin(const figure& f) { return f.settings.line_width + 1; }

// Data beyond this is off any page, and mapping it could overflow.
bool usable(double v) { return std::isfinite(v) && std::fabs(v) < 1e15; }

// A number for the caption as a reader writes it: the shortest digits of the
// float it was read as (or of the double it is), in decimals from 10^-4 to
// 10^6, else as "6 × 10⁻⁵".
std::string number_text(double v) {
    char text[64];
    const float f = static_cast<float>(v);
    const bool single = static_cast<double>(f) == v;
    const double a = std::fabs(v);
    if (a == 0 || (a >= 1e-4 && a < 1e6)) {
        const auto end =
            single ? std::to_chars(text, text + sizeof text, std::fabs(f), std::chars_format::fixed)
                   : std::to_chars(text, text + sizeof text, a, std::chars_format::fixed);
        return std::string(text, end.ptr);
    }
    const auto end =
        single
            ? std::to_chars(text, text + sizeof text, std::fabs(f), std::chars_format::scientific)
            : std::to_chars(text, text + sizeof text, a, std::chars_format::scientific);
    const std::string digits(text, end.ptr);
    const size_t e = digits.find('e');
    const std::string mantissa = digits.substr(0, e);
    const long exponent = std::strtol(digits.c_str() + e + 1, nullptr, 10);
    return (mantissa == "1" ? "" : mantissa + " \u00D7 ") + "10" + superscript(exponent);
}

// Draws the page into file with cairo; "" or why cairo failed.
std::string draw_page(const figure& f, const page_layout& l, report_format format, bool lines,
                      std::string& file) {
    canvas* c =
        canvas_for_page(format, f.layout.width, f.layout.height, f.settings.dpi, f.stamp, &file);
    draw_figure(f, l, c, lines);
    return canvas_close(c);
}

// Writes to out cairo's page joined to the lines, deflated as they come; ""
// or why it failed.
std::string write_joined(FILE* out, const pdf_join& join, const pdf_lines& lines) {
    errno = 0;
    bool written = std::fwrite(join.head.data(), 1, join.head.size(), out) == join.head.size();
    size_t at = join.head.size();
    std::vector<size_t> offsets;
    const bool deflated = written && lines.deflate_each([&](const std::string& d) {
        const std::string start = pdf_stream_start(join.first + offsets.size(), d.size());
        const size_t end = sizeof pdf_stream_end - 1;
        written = std::fwrite(start.data(), 1, start.size(), out) == start.size() &&
                  std::fwrite(d.data(), 1, d.size(), out) == d.size() &&
                  std::fwrite(pdf_stream_end, 1, end, out) == end;
        offsets.push_back(at);
        at += start.size() + d.size() + end;
        return written;
    });
    if (written && !deflated) return "out of memory deflating the lines: give the run more memory";
    const std::string tail = written ? pdf_join_tail(join, offsets, at) : std::string();
    if (written && std::fwrite(tail.data(), 1, tail.size(), out) == tail.size()) return {};
    return std::strerror(errno != 0 ? errno : EIO);
}

// A PDF's lines are written apart from cairo's page, on threads, and to the
// file as they are deflated: cairo would record them, and format and deflate
// them all on one thread (bench/report_ratios.sh, -t -u on the mixed file:
// the whole run 3.8 s before, 0.6 s after), and the page held whole took
// twice its size (bench/report_memory.sh, -t -u on the mixed file of
// 20 000 000 points: 225 MiB). With a cairo that writes its files
// otherwise, cairo draws the lines too.
result write_page(const figure& f, const page_layout& l, report_format format,
                  const std::string& path, const std::string& cannot_write) {
    const bool apart = format == report_format::pdf && f.settings.pdf_lines_apart;
    std::string file;
    std::string status = draw_page(f, l, format, !apart, file);
    if (!status.empty()) return failure(cannot_write + status);
    if (apart) {
        const pdf_lines lines(f, l);
        pdf_join join;
        if (pdf_plan_join(file, lines.pieces(), join)) {
            std::string().swap(file);
            return gfx::write_image_file_with(
                path, [&](FILE* out) { return write_joined(out, join, lines); });
        }
        file.clear();
        status = draw_page(f, l, format, true, file);
        if (!status.empty()) return failure(cannot_write + status);
    }
    return gfx::write_image_file(path, file, format == report_format::png ? f.settings.dpi : 0);
}

// The rule by which migrated paths under ink are left out.
coverage_rule migrated_coverage(const figure& f) {
    const double m = clip_margin(f);
    const panel& p = f.layout.depth;
    return {.left = p.x - m,
            .top = p.y - m,
            .width = p.width + 2 * m,
            .height = p.height + 2 * m,
            .line_width = f.settings.line_width,
            .tolerance = path_tolerance,
            .cell = coverage_cell};
}

// Migrated paths held before the first pass leaves out those under ink, and
// beyond those kept before each pass after: a spray of 20 000 000 points
// held whole took 900 MB (bench/report_memory.sh). A pass leaves out less
// than one over all the paths would, as the short paths it keeps stay, and
// most where the grid is empty: the first is large (none at 2 000 000
// points), the later ones small, which bounds the paths held where the
// other representations' have grown.
constexpr size_t first_thin = size_t{1} << 21;
constexpr size_t thin_every = size_t{1} << 18;

// Whether the migrated paths are dashed and thinned at all.
bool migrated_drawn(const figure& f) { return f.content.migrated && f.layout.depth.shown; }

// Whether the horizons are drawn in one colour whatever others may follow.
bool one_colour_for_good(const figure& f) {
    if (f.settings.colour_by != report_colour_by::automatic)
        return f.settings.colour_by == report_colour_by::representation;
    return (f.content.unmigrated && f.content.migrated) || f.horizons > horizon_colours;
}

// Measures the store's migrated paths that have ended since it last did,
// and decides whether they are too dense for dashes.
void measure_migrated(figure& f, int store) {
    migrated_store& s = f.migrated[store];
    const path_store& paths = paths_of(f, representation::migrated, store);
    if (s.solid) return;
    s.length += paths_length(paths, s.measured);
    s.measured = paths.starts().size();
    const panel& p = f.layout.depth;
    s.solid = too_dense_for_dashes(s.length, 2 * (p.width + p.height));
}

// Once the store holds thin_at paths: those known to be drawn solid are
// thinned of paths under ink.
void thin_migrated(figure& f, int store) {
    path_store& paths = paths_of(f, representation::migrated, store);
    migrated_store& s = f.migrated[store];
    if (paths.starts().size() < s.thin_at || !migrated_drawn(f)) return;
    held_flags held;
    paths.end();
    measure_migrated(f, store);
    if (s.solid && f.settings.leave_out_covered) {
        if (!s.passes) s.passes = std::make_unique<coverage_passes>(migrated_coverage(f));
        s.passes->pass(paths);
    }
    s.thin_at = paths.starts().size() + thin_every;
}

// Puts every store's paths in store 0's, in the order of the stores, as
// lines of one colour are ink of one colour; the paths thinned before are
// kept for good.
void merge_stores(figure& f) {
    f.merged = true;
    held_flags held;
    bool thinned = false;
    for (int store = 0; store < horizon_colours; ++store) {
        paths_of(f, representation::migrated, store).end();
        if (migrated_drawn(f)) measure_migrated(f, store);
        thinned = thinned || f.migrated[store].passes != nullptr;
    }
    migrated_store& into = f.migrated[0];
    for (const representation which :
         {representation::time, representation::unmigrated, representation::migrated}) {
        for (int store = 1; store < horizon_colours; ++store)
            paths_of(f, which, 0).take_paths_of(paths_of(f, which, store));
    }
    for (int store = 1; store < horizon_colours; ++store) {
        migrated_store& s = f.migrated[store];
        into.length += s.length;
        into.solid = into.solid || s.solid;
        s = migrated_store();
    }
    const path_store& paths = paths_of(f, representation::migrated, 0);
    into.measured = paths.starts().size();
    if (migrated_drawn(f)) {
        const panel& p = f.layout.depth;
        into.solid = into.solid || too_dense_for_dashes(into.length, 2 * (p.width + p.height));
    }
    into.passes = nullptr;
    if (thinned) {
        into.passes = std::make_unique<coverage_passes>(migrated_coverage(f));
        into.passes->settle(paths);
    }
    into.thin_at =
        thinned ? paths.starts().size() + thin_every : std::max(first_thin, paths.starts().size());
}

}  // namespace

result report_load() {
    held_flags held;
    result r = canvas_load();
    if (!r.ok()) r.message = "cannot draw the report figure: " + r.message;
    return r;
}

result report_begin(const report_settings& settings, const report_extents& extents,
                    const report_content& content) {
    held_flags held;
    current = nullptr;
    if (result loaded = report_load(); !loaded.ok()) return loaded;
    auto f = std::make_unique<figure>();
    f->settings = settings;
    f->content = content;
    canvas* measure = canvas_for_measuring();
    f->extents = extents;
    result r = lay_out(settings, extents, content, {}, measure, f->layout);
    const std::string status = canvas_close(measure);
    if (r.ok() && !status.empty())
        r = failure("cannot measure the report figure's text: " + status);
    f->x_scale = f->layout.depth.shown ? f->layout.depth.width / (extents.x_max - extents.top_left)
                                       : f->layout.time.width / (extents.x_max - extents.top_left);
    if (f->layout.time.shown) f->v_scales[0] = f->layout.time.height / f->layout.time.v_max;
    if (f->layout.depth.shown) {
        f->v_scales[1] = f->v_scales[2] = f->layout.depth.height / f->layout.depth.v_max;
        f->shift_columns = static_cast<int>(f->layout.depth.width / shift_spacing) + 1;
        f->shift_cells.resize(static_cast<size_t>(f->shift_columns) *
                              (static_cast<size_t>(f->layout.depth.height / shift_spacing) + 1));
    }
    for (migrated_store& s : f->migrated) s.thin_at = first_thin;
    f->merged = one_colour_for_good(*f);
    current = r.ok() ? std::move(f) : nullptr;
    return r;
}

void report_segment(representation which, double x1, double v1, double x2, double v2) {
    figure* const f = current.get();
    if (f == nullptr) return;
    const int index = static_cast<int>(which);
    if (!(which == representation::time         ? f->content.time
          : which == representation::unmigrated ? f->content.unmigrated
                                                : f->content.migrated)) {
        return;
    }
    const int store = f->merged ? 0 : std::max(f->horizons - 1, 0) % horizon_colours;
    path_store& paths = paths_of(*f, which, store);
    data_end& last = f->ends[index];
    const bool meets = last.set && x1 == last.x && v1 == last.v;
    last = {x2, v2, true};
    if (!(usable(x1) && usable(v1) && usable(x2) && usable(v2))) return paths.end();
    const panel& p = panel_of(*f, which);
    const double v_scale = f->v_scales[index];
    const page_point a = to_page(*f, p, v_scale, x1, v1), b = to_page(*f, p, v_scale, x2, v2);
    // What lies beyond the frame is cut here.
    const double m = clip_margin(*f);
    const double left = p.x - m, top = p.y - m, right = p.x + p.width + m,
                 bottom = p.y + p.height + m;
    double t0 = 0, t1 = 1;
    if (!(within(a, left, top, right, bottom) && within(b, left, top, right, bottom)) &&
        !clip(a, b, left, top, right, bottom, t0, t1)) {
        return paths.end();
    }
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (!meets || !paths.is_open() || t0 > 0) {
        if (which == representation::migrated) thin_migrated(*f, store);
        paths.start(t0 > 0 ? page_point{a.x + t0 * dx, a.y + t0 * dy} : a);
    }
    paths.add(t1 < 1 ? page_point{a.x + t1 * dx, a.y + t1 * dy} : b);
    if (t1 < 1) paths.end();
}

void report_horizon() {
    figure* const f = current.get();
    if (f == nullptr) return;
    for (path_store& p : f->paths) p.end();
    for (data_end& e : f->ends) e.set = false;
    if (f->horizons < std::numeric_limits<int>::max()) ++f->horizons;
    if (!f->merged && one_colour_for_good(*f)) merge_stores(*f);
}

void report_names(std::vector<std::string> names) {
    if (current != nullptr) current->names = std::move(names);
}

void report_shift(double x_unmigrated, double z_unmigrated, double x_migrated, double z_migrated) {
    figure* const f = current.get();
    if (f == nullptr || !f->settings.shifts || !f->content.unmigrated || !f->content.migrated)
        return;
    if (!(usable(x_unmigrated) && usable(z_unmigrated) && usable(x_migrated) &&
          usable(z_migrated))) {
        return;
    }
    const panel& p = f->layout.depth;
    const page_point from = to_page(*f, p, f->v_scales[1], x_unmigrated, z_unmigrated);
    const page_point to = to_page(*f, p, f->v_scales[1], x_migrated, z_migrated);
    if (from.x < p.x || from.x > p.x + p.width || from.y < p.y || from.y > p.y + p.height) return;
    const int column = static_cast<int>((from.x - p.x) / shift_spacing);
    const int row = static_cast<int>((from.y - p.y) / shift_spacing);
    const int rows = static_cast<int>(f->shift_cells.size() / f->shift_columns);
    for (int i = std::max(column - 1, 0); i <= std::min(column + 1, f->shift_columns - 1); ++i) {
        for (int k = std::max(row - 1, 0); k <= std::min(row + 1, rows - 1); ++k) {
            for (const page_point& q :
                 f->shift_cells[static_cast<size_t>(k) * f->shift_columns + i]) {
                const double dx = q.x - from.x, dy = q.y - from.y;
                if (dx * dx + dy * dy < shift_spacing * shift_spacing) return;
            }
        }
    }
    f->shift_cells[static_cast<size_t>(row) * f->shift_columns + column].push_back(from);
    f->shifts.push_back({from, to});
}

void report_caption(const std::string& file_name, double v_zero, double k, int64_t stamp) {
    figure* const f = current.get();
    if (f == nullptr) return;
    const std::string& d = f->settings.distance_unit;
    const std::string& t = f->settings.time_unit;
    const bool units = !d.empty() && !t.empty();
    std::string law = "v = " + std::string(v_zero < 0 ? "\u2212" : "") + number_text(v_zero);
    if (units) law += " " + d + "/" + t;
    law += k < 0 ? " \u2212 " : " + ";
    law += number_text(k);
    if (units) law += " " + t + "\u207B\u00B9";
    law += " \u00B7 z";
    char date[40] = "";
    const auto when_t = static_cast<std::time_t>(stamp);
    std::tm when;
    if (gmtime_r(&when_t, &when) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &when);
    }
    f->stamp = stamp;
    switch (f->settings.caption) {
        case report_caption_kind::automatic:
            f->caption = file_name + "    " + law + "    " + date;
            break;
        case report_caption_kind::none:
            f->caption.clear();
            break;
        case report_caption_kind::text:
            f->caption = f->settings.caption_text;
            break;
    }
}

result report_finish(report_format format, const std::string& path) {
    std::unique_ptr<figure> f = std::move(current);
    const std::string cannot_write = path == "-" ? "cannot write the image to standard output: "
                                                 : "cannot write the image \"" + path + "\": ";
    if (f == nullptr) return failure(cannot_write + "no report figure was begun");
    for (path_store& p : f->paths) p.end();
    if (!f->merged && !colours_by_horizon(f->settings, f->content, f->horizons)) merge_stores(*f);
    if (migrated_drawn(*f)) {
        held_flags held;
        const panel& p = f->layout.depth;
        const double scale = dash_scale(f->settings.line_width);
        for (int store = 0; store < horizon_colours; ++store) {
            path_store& migrated = paths_of(*f, representation::migrated, store);
            migrated_store& s = f->migrated[store];
            measure_migrated(*f, store);
            path_store dashes(path_tolerance);
            if (!s.solid && make_dashes(migrated, dash_on * scale, dash_off * scale,
                                        2 * (p.width + p.height), dashes)) {
                migrated = std::move(dashes);
            }
            if (!f->settings.leave_out_covered) continue;
            // Only migration breaks a horizon into pieces that do not meet; the
            // other representations' segments join into long paths.
            if (!s.passes) s.passes = std::make_unique<coverage_passes>(migrated_coverage(*f));
            s.passes->pass(migrated);
        }
    }
    page_layout final_layout;
    {
        held_flags held;
        canvas* measure = canvas_for_measuring();
        const result r = lay_out(f->settings, f->extents, f->content, {f->horizons, &f->names},
                                 measure, final_layout);
        const std::string status = canvas_close(measure);
        if (!status.empty()) return failure("cannot measure the report figure's text: " + status);
        // A legend of the horizons that the page cannot take leaves the
        // legend of the representations, which it took at the start.
        if (!r.ok()) final_layout = f->layout;
    }
    held_flags held;
    if (format == report_format::png) {
        const double scale = f->settings.dpi / 72.0;
        if (f->layout.width * scale > 32767 || f->layout.height * scale > 32767) {
            return failure(cannot_write + "a page of " + f->settings.size_text + " at " +
                           std::to_string(f->settings.dpi) +
                           " dpi is more than 32767 pixels across");
        }
    }
    return write_page(*f, final_layout, format, path, cannot_write);
}
