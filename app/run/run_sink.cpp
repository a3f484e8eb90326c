#include "app/run/run_sink.h"

#include "app/figure/report_run.h"
#include "core/fp_stop.h"
#include "core/run_state.h"
#include "display/colours.h"
#include "display/plot.h"
#include "listing/listing.h"

namespace {

void list_and_plot(void*, representation which, double xs, double vs, double xe, double ve,
                   bool list_start) {
    if (output_file) {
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

void separate(void*) {
    if (output_file) listing_separator();
}

void separate_for_figure(void* context) {
    figure_horizon();
    separate(context);
}

void end(void*) {
    if (output_file) listing_end();
}

void say_range_error(void*, const char* function_name) { fp_range_error(function_name); }

}  // namespace

segment_sink run_sink(bool with_figure) {
    return {nullptr, with_figure ? list_plot_and_figure : list_and_plot,
            with_figure ? separate_for_figure : separate, end, say_range_error};
}
