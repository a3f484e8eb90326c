#include "app/figure/report_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>

#include "convert/horizon_picks.h"
#include "core/escaped.h"
#include "core/run_reset.h"
#include "core/run_state.h"
#include "gfx/device.h"
#include "gfx/graphics.h"
#include "report/report.h"

namespace {

// The report figure of this run; written by read_figure_settings and the
// watcher's calls.
struct report_run {
    bool chosen = false;  // HZPLOT_FIGURE=report
    bool takes = false;   // chosen, with a file to write: segments are passed on
    report_settings settings;
    report_format format = report_format::pdf;
    std::string path;                       // where the figure goes
    result begun = success();               // what report_begin said
    bool migrated_kept = false;             // a migrated segment waits for its unmigrated one
    double migrated_x = 0, migrated_z = 0;  // its middle
    std::vector<std::string> names;         // of the horizons, from figure_names
};
report_run run;
RUN_VARIABLE(run)

// The marks of the CSV file at path, read whole before anything is written.
result read_marks(const char* name, const char* path, report_settings& into) {
    (void)name;
    std::string text;
    errno = 0;
    FILE* file = std::fopen(path, "rb");
    bool read = file != nullptr;
    if (read) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        read = std::ferror(file) == 0;
        const int error = errno;
        std::fclose(file);
        errno = error;
    }
    if (!read) {
        return failure("cannot read the marks \"" + std::string(path) +
                       "\": " + std::strerror(errno != 0 ? errno : EIO));
    }
    return parse_report_marks(path, text, into);
}

// The settings of the figure, each read by report/'s parser, in the order of
// figure_setting after the figure itself; the palette is the graphics
// layer's.
struct setting_row {
    const char* name;
    result (*parse)(const char* name, const char* text, report_settings& into);
};
constexpr setting_row setting_rows[] = {
    {"HZPLOT_SIZE", parse_report_size},
    {"HZPLOT_UNITS", parse_report_units},
    {"HZPLOT_DPI", parse_report_dpi},
    {"HZPLOT_LINE_WIDTH", parse_report_line_width},
    {"HZPLOT_SHIFTS", parse_report_shifts},
    {"HZPLOT_COLOUR_BY", parse_report_colour_by},
    {"HZPLOT_VE", parse_report_ve},
    {"HZPLOT_CAPTION", parse_report_caption},
    {"HZPLOT_PANEL_LETTERS", parse_report_panel_letters},
    {"HZPLOT_MARKS", read_marks},
};

// The values given by figure_set_setting, by figure_setting.
std::optional<std::string> given_settings[1 + std::size(setting_rows)];
RUN_VARIABLE(given_settings)

// The file devices and the formats they write.
struct file_device {
    const char* name;
    report_format format;
};
constexpr file_device file_devices[] = {
    {"pdf", report_format::pdf},
    {"svg", report_format::svg},
    {"eps", report_format::eps},
    {"png", report_format::png},
};

// The value set for the setting, from its option or its variable; nullptr
// for none.
const char* setting_in_force(figure_setting which) {
    const auto& given = given_settings[static_cast<size_t>(which)];
    return given ? given->c_str() : nullptr;
}

// Where the device in force sends the report figure. A device the graphics
// layer does not know (or "none") is left for it to refuse, as with the
// screen figure: the path then stays empty.
result read_report_device(const char* horizon_file, const char* device_name) {
    const char* device = graph_setting_value(graph_setting::device);
    if (device == nullptr || std::strcmp(device, "auto") == 0) {
        run.path = gfx::image_name_for(horizon_file, ".pdf");
        return success();
    }
    if (std::strcmp(device, "window") == 0 || std::strcmp(device, "memory") == 0)
        return failure(std::string(device_name) + "=\"" + escaped(device) +
                       "\" cannot take the report figure: report figures are files; give "
                       "pdf:PATH, svg:PATH, eps:PATH, png:PATH or auto");
    for (const file_device& d : file_devices) {
        const size_t length = std::strlen(d.name);
        if (std::strncmp(device, d.name, length) != 0) continue;
        if (device[length] == '\0') {
            run.format = d.format;
            run.path = gfx::image_name_for(horizon_file, std::string(".") + d.name);
        } else if (device[length] == ':' && device[length + 1] != '\0') {
            run.format = d.format;
            run.path = device + length + 1;  // "-" for standard output
        }
    }
    return success();
}

}  // namespace

result figure_setting_rule(figure_setting which, const char* value) {
    // The file of marks is read with the other settings.
    if (which == figure_setting::marks)
        return *value != '\0' ? success() : failure("give the name of a CSV file of marks");
    if (which == figure_setting::figure) {
        if (std::strcmp(value, "screen") == 0 || std::strcmp(value, "report") == 0)
            return success();
        return failure("give screen or report");
    }
    report_settings scratch;
    result r = setting_rows[static_cast<size_t>(which) - 1].parse("", value, scratch);
    // The parser's message names the setting: ="VALUE": RULE.
    if (!r.ok()) r.message.erase(0, std::strlen(value) + 5);
    return r;
}

void figure_set_setting(figure_setting which, const char* value) {
    given_settings[static_cast<size_t>(which)] = value;
}

result read_figure_settings(const char* horizon_file, const char* device_name) {
    const char* figure = setting_in_force(figure_setting::figure);
    if (figure == nullptr || std::strcmp(figure, "screen") == 0) return success();
    if (std::strcmp(figure, "report") != 0)
        return failure("HZPLOT_FIGURE=\"" + escaped(figure) + "\": give screen or report");
    report_settings settings;
    for (size_t i = 0; i < std::size(setting_rows); ++i) {
        const setting_row& row = setting_rows[i];
        const char* text = setting_in_force(static_cast<figure_setting>(i + 1));
        if (text == nullptr) continue;
        if (result r = row.parse(row.name, text, settings); !r.ok()) {
            // A message that begins NAME="TEXT" shows the text escaped; the
            // marks' own (a file and its line) stand as they are.
            const std::string quoted = std::string(row.name) + "=\"" + text + "\"";
            if (r.message.starts_with(quoted))
                r.message = std::string(row.name) + "=\"" + escaped(text) + "\"" +
                            r.message.substr(quoted.size());
            return r;
        }
    }
    const char* palette = graph_setting_value(graph_setting::palette);
    if (palette != nullptr && *palette != '\0') {
        if (result r = parse_report_palette("HZPLOT_PALETTE", palette, settings); !r.ok()) return r;
    }
    if (result r = read_report_device(horizon_file, device_name); !r.ok()) return r;
    // The null device draws no figure, so it needs no cairo.
    const char* device = graph_setting_value(graph_setting::device);
    const bool unseen = device != nullptr && std::strcmp(device, "null") == 0;
    if (result r = unseen ? success() : report_load(); !r.ok()) return r;
    run.chosen = true;
    run.settings = settings;
    if (run.path.empty()) return success();
    graph_draw_in_memory_for(run.path.c_str());
    run.takes = true;
    return success();
}

bool figure_takes_segments() { return run.takes; }

namespace {

report_content content_drawn() {
    return {.time = tim != 0, .unmigrated = unmig != 0, .migrated = mig != 0};
}

// The failure of a page that cannot be written as a PNG: cairo's images are
// at most 32767 pixels a side. report_finish says the same.
result png_page_checked() {
    const double scale = run.settings.dpi / 72.0;
    if (run.format != report_format::png ||
        (run.settings.width * scale <= 32767 && run.settings.height * scale <= 32767))
        return success();
    return failure((run.path == "-" ? std::string("cannot write the image to standard output: ")
                                    : "cannot write the image \"" + run.path + "\": ") +
                   "a page of " + run.settings.size_text + " at " +
                   std::to_string(run.settings.dpi) + " dpi is more than 32767 pixels across");
}

}  // namespace

result figure_check_page() {
    if (!run.takes) return success();
    if (result r = png_page_checked(); !r.ok()) return r;
    // The extents are not read yet: a page that cannot hold the labels of
    // plain one- and two-digit extents even with a quarter more room is too
    // small for any. Over a grid of page sizes and extents this refused no
    // page that the extents' own layout takes; a page refused only by its
    // own extents is refused at the extents line, before any record.
    report_settings roomier = run.settings;
    roomier.width *= 1.25;
    roomier.height *= 1.25;
    result r = success();
    for (const double e : {1.0, 2.0, 5.0, 10.0}) {
        r = report_begin(roomier, {0, e, e, e}, content_drawn());
        if (r.ok()) return r;  // begun again at the extents line
    }
    return r;
}

result figure_extents(double top_left, double z_max, double x_max, double t_max) {
    if (!run.takes) return success();
    run.begun = report_begin(run.settings, {top_left, x_max, z_max, t_max}, content_drawn());
    return run.begun;
}

void figure_horizon() {
    if (run.takes) report_horizon();
}

void figure_names(std::vector<std::string> names) { run.names = std::move(names); }

// The conversion hands over a segment's migrated depth before its unmigrated
// one: each unmigrated segment is paired with the migrated one just before it,
// middle to middle; where each pick is migrated once, end to end, which joins
// each pick's two places.
void figure_segment(representation which, double x1, double v1, double x2, double v2) {
    report_segment(which, x1, v1, x2, v2);
    const bool by_pick = migration.picks;
    if (which == representation::migrated) {
        if (run.settings.shifts && unmig) {
            run.migrated_kept = true;
            run.migrated_x = by_pick ? x2 : x1 / 2 + x2 / 2;  // halves first: no sum can overflow
            run.migrated_z = by_pick ? v2 : v1 / 2 + v2 / 2;
        }
    } else if (which == representation::unmigrated) {
        if (run.migrated_kept) {
            if (by_pick)
                report_shift(x2, v2, run.migrated_x, run.migrated_z);
            else
                report_shift(x1 / 2 + x2 / 2, v1 / 2 + v2 / 2, run.migrated_x, run.migrated_z);
        }
        run.migrated_kept = false;
    }
}

void figure_caption(const char* horizon_file, double v_zero, double k) {
    if (!run.chosen) return;
    const int64_t stamp = stamp_epoch >= 0 ? stamp_epoch : static_cast<int64_t>(std::time(nullptr));
    report_caption(horizon_file, v_zero, k, stamp);
}

result figure_complete() {
    result r = graph_complete();
    if (!r.ok() || !run.chosen || run.path.empty()) return r;
    if (!run.begun.ok()) return run.begun;
    report_names(run.names);
    return report_finish(run.format, run.path);
}

const char* figure_output_path() {
    if (run.chosen) return run.path.empty() ? nullptr : run.path.c_str();
    return graph_output_path();
}
