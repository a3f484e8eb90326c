/*
 * Builds the set of callbacks that take the conversion's results, chosen once by the listing
 * format and by whether the report figure takes segments. A segment is listed first, when a
 * listing is open, and then drawn; the figure variants pass it to the figure and then call the
 * plain ones. The callbacks need no context of their own: those that list test the run's shared
 * output_file instead.
 */
#include "app/run/run_sink.h"

#include "app/figure/report_run.h"
#include "app/reading/row_listing.h"
#include "core/fp_stop.h"
#include "core/run_state.h"
#include "display/colours.h"
#include "display/plot.h"
#include "listing/listing.h"
#include "listing/rows.h"

namespace {

void list_and_plot(void*, representation which, double xs, double vs, double xe, double ve,
                   bool list_start) {
    if (output_file) {
        // Three segments with list_start set on the first alone list four points, not six.
        if (list_start) listing_point(xs, vs);
        listing_point(xe, ve);
    }
    plot(xs, vs, xe, ve, colour_of(which));
}

void list_plot_and_figure(void* context, representation which, double xs, double vs, double xe,
                          double ve, bool list_start) {
    figure_segment(which, xs, vs, xe, ve);
    list_and_plot(context, which, xs, vs, xe, ve, list_start);
}

// The same with the listing in another format than the classic one.
void list_rows_and_plot(void*, representation which, double xs, double vs, double xe, double ve,
                        bool list_start) {
    if (output_file) list_rows(nullptr, which, xs, vs, xe, ve, list_start);
    plot(xs, vs, xe, ve, colour_of(which));
}

void list_rows_plot_and_figure(void* context, representation which, double xs, double vs, double xe,
                               double ve, bool list_start) {
    figure_segment(which, xs, vs, xe, ve);
    list_rows_and_plot(context, which, xs, vs, xe, ve, list_start);
}

void separate(void*) {
    if (output_file) listing_separator();
}

void separate_for_figure(void* context) {
    // Kept outside the output_file test in separate, so that the figure is told of the horizon in
    // a run without a listing too.
    figure_horizon();
    separate(context);
}

void figure_horizon_start(void*) { figure_horizon(); }

void end(void*) {
    if (output_file) listing_end();
}

void say_range_error(void*, const char* function_name) { fp_range_error(function_name); }

// The rows of the other formats need no separator and no end line.
void nothing(void*) {}

}  // namespace

segment_sink run_sink(bool with_figure) {
    // The format is read here and not per segment, so it must be settled before the sink is built.
    if (listing_format_now != listing_format::classic)
        return {nullptr, with_figure ? list_rows_plot_and_figure : list_rows_and_plot,
                with_figure ? figure_horizon_start : nothing, nothing, say_range_error};
    return {nullptr, with_figure ? list_plot_and_figure : list_and_plot,
            with_figure ? separate_for_figure : separate, end, say_range_error};
}
