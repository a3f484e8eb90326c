// hzplot_baseline: hzplot with its number scanner, its listing's lines and its
// conversion set to the plain versions of baseline.h, and the records read one
// by one; everything else is the program's own. It is what bench/run.sh
// measures hzplot against, and it must write what hzplot writes.
#include "app/records/record_calls.h"
#include "app/run/hzplot_main.h"
#include "bench/baseline/baseline.h"
#include "core/run_state.h"
#include "display/screen.h"

// The reading starts: the plain conversion keeps nothing from one segment to
// the next, and the listing takes its buffer.
static void baseline_start() { fprintf_listing_start(); }

static void no_pipeline(record_state&, float, float) {}

static void baseline_separator() {
    if (output_file) fprintf_separator();
}

static void baseline_end() {
    if (output_file) fprintf_end();
}

int main(int argc, char** argv) {
    static constexpr record_calls baseline_calls = {
        set_screen,         baseline_start, plain_ray,      no_pipeline,
        baseline_separator, baseline_end,   &fscanf_scanner};
    record_calls_with(&baseline_calls);
    return hzplot_main(argc, argv);
}
