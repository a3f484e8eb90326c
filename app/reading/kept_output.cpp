/*
 * Stores what a conversion produces in memory, then replays it to the run. keeping_in picks the
 * callbacks that fill a kept_output; later list_kept writes its text and pass_on_kept delivers
 * figure segments and tallies. The two may run on different threads over the same output, so both
 * only read it, and range errors are said by just one of them.
 */
#include "app/reading/kept_output.h"

#include "app/figure/report_run.h"
#include "app/reading/row_listing.h"
#include "core/run_state.h"
#include "display/colours.h"
#include "listing/rows.h"

namespace {

void keep_segment(void* context, representation which, double xs, double vs, double xe, double ve,
                  bool list_start) {
    kept_output& o = *static_cast<kept_output*>(context);
    if (output_file) {
        // The first segment of a list gives both ends, later ones only their far end: A-B then B-C
        // lists A, B, C, with B once.
        if (list_start) listing_point(o.text, xs, vs);
        listing_point(o.text, xe, ve);
    }
    if (o.figure) [[unlikely]]
        o.figure_segments.push_back({xs, vs, xe, ve, horizon_now, which});
    if (o.plot) plot(o.lines, xs, vs, xe, ve, colour_of(which));
}

// The same with the listing in another format than the classic one.
void keep_segment_rows(void* context, representation which, double xs, double vs, double xe,
                       double ve, bool list_start) {
    kept_output& o = *static_cast<kept_output*>(context);
    if (output_file) list_rows(&o.text, which, xs, vs, xe, ve, list_start);
    if (o.figure) [[unlikely]]
        o.figure_segments.push_back({xs, vs, xe, ve, horizon_now, which});
    if (o.plot) plot(o.lines, xs, vs, xe, ve, colour_of(which));
}

void keep_horizon_start(kept_output& o) {
    // The zeros are placeholders: starts_horizon makes pass_on_kept call figure_horizon and ignore
    // the coordinates.
    if (o.figure) [[unlikely]]
        o.figure_segments.push_back({0, 0, 0, 0, horizon_now, representation::time, true});
}

void keep_separator(void* context) {
    kept_output& o = *static_cast<kept_output*>(context);
    if (output_file) listing_separator(o.text);
    keep_horizon_start(o);
}

// The rows of the other formats need no separator.
void keep_separator_rows(void* context) { keep_horizon_start(*static_cast<kept_output*>(context)); }

void keep_nothing(void*) {}

void keep_range_error(void* context, const char* function_name) {
    kept_output& o = *static_cast<kept_output*>(context);
    // The text's current size marks how many bytes must reach the file before this error is said.
    o.range_errors.push_back({o.text.size, function_name});
}

}  // namespace

// The plot member is left alone: the pipeline sets it once for each slot, before the slot is
// cleared and reused.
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

// The sink holds the output's address, so the output must outlive the scope using it.
segment_sink keeping_in(kept_output& output) {
    if (listing_format_now != listing_format::classic)
        return {&output, keep_segment_rows, keep_separator_rows, keep_nothing, keep_range_error};
    return {&output, keep_segment, keep_separator, keep_nothing, keep_range_error};
}

void list_kept(const kept_output& o) {
    if (o.range_errors.empty()) return listing_write(o.text);
    size_t from = 0;
    for (const kept_range_error& e : o.range_errors) {
        // With errors at 40 and 40 in 100 bytes, this writes 0 to 40, then an empty part, and the
        // last call writes 40 to 100.
        listing_write_part(o.text, from, e.at);
        segments_to.range_error(segments_to.context, e.function_name);
        from = e.at;
    }
    listing_write_part(o.text, from, o.text.size);
}

void pass_on_kept(const kept_output& o) {
    // With a listing, list_kept has the errors to say; repeating them here would double them.
    if (!output_file)
        for (const kept_range_error& e : o.range_errors)
            segments_to.range_error(segments_to.context, e.function_name);
    classic_counts.migrated += o.tally.migrated;
    classic_counts.clamped += o.tally.clamped;
    // The replay overwrites horizon_now for each entry, so the caller's own number is saved and
    // put back afterwards.
    const int64_t reading = horizon_now;
    for (const kept_segment& k : o.figure_segments) {
        horizon_now = k.horizon;
        if (k.starts_horizon)
            figure_horizon();
        else
            figure_segment(k.which, k.x1, k.v1, k.x2, k.v2);
    }
    horizon_now = reading;
}
