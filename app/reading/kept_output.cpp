#include "app/reading/kept_output.h"

#include "app/figure/report_run.h"
#include "core/fp_stop.h"
#include "core/run_state.h"
#include "display/colours.h"

namespace {

void keep_segment(void* context, representation which, double xs, double vs, double xe, double ve,
                  bool list_start) {
    kept_output& o = *static_cast<kept_output*>(context);
    if (output_file) {
        if (list_start) listing_point(o.text, xs, vs);
        listing_point(o.text, xe, ve);
    }
    if (o.figure) [[unlikely]]
        o.figure_segments.push_back({which, xs, vs, xe, ve});
    plot(o.lines, xs, vs, xe, ve, colour_of(which));
}

void keep_separator(void* context) {
    kept_output& o = *static_cast<kept_output*>(context);
    if (output_file) listing_separator(o.text);
    if (o.figure) [[unlikely]]
        o.figure_segments.push_back({representation::time, 0, 0, 0, 0, true});
}

void keep_nothing(void*) {}

void keep_range_error(void* context, const char* function_name) {
    kept_output& o = *static_cast<kept_output*>(context);
    o.range_errors.push_back({o.text.size, function_name});
}

}  // namespace

void kept_output::clear(size_t limit, bool direct, bool with_figure) {
    range_errors.clear();
    figure_segments.clear();
    text.size = 0;
    text.lines = 0;
    text.limit = limit;
    lines.clear();
    lines.direct = direct;
    tally = {};
    figure = with_figure;
}

segment_sink keeping_in(kept_output& output) {
    return {&output, keep_segment, keep_separator, keep_nothing, keep_range_error};
}

void list_kept(const kept_output& o) {
    if (o.range_errors.empty()) return listing_write(o.text);
    size_t from = 0;
    for (const kept_range_error& e : o.range_errors) {
        listing_write_part(o.text, from, e.at);
        fp_say_range_error(e.function_name);
        from = e.at;
    }
    listing_write_part(o.text, from, o.text.size);
}

void pass_on_kept(const kept_output& o) {
    if (!output_file)
        for (const kept_range_error& e : o.range_errors) fp_say_range_error(e.function_name);
    classic_counts.migrated += o.tally.migrated;
    classic_counts.clamped += o.tally.clamped;
    for (const kept_segment& k : o.figure_segments) {
        if (k.starts_horizon)
            figure_horizon();
        else
            figure_segment(k.which, k.x1, k.v1, k.x2, k.v2);
    }
}
