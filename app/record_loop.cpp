/*
 * Pulls the two header lines and then the records from f1 through the scanner, until an end record
 * or a value that cannot be read. A header failure returns before the screen is set up, while a
 * later one still closes the listing. Each failure is reported where it is found, so the status
 * returned needs no further message. All steps share the scanner's position, so the reads must
 * stay in file order.
 */
#include "app/record_loop.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/pipeline.h"
#include "app/records.h"
#include "app/scanner.h"
#include "convert/ray.h"
#include "core/flush_output.h"
#include "core/run_state.h"
#include "display/screen.h"
#include "listing/listing.h"

// "hzplot: FILE:LINE: what", on the error stream, after the listing lines
// converted so far.
static void report(const char* what, const char* detail) {
    flush_output(false);
    std::fprintf(stderr, "hzplot: %s:%ld: %s%s\n", horizon_name, scan_line(), what, detail);
}

// Why a value could not be read, for the message.
static const char* unread_reason(scan_result result, const char* field, char* text, size_t size) {
    if (result == scan_not_a_number) {
        std::snprintf(text, size, "%s is not a number (expected %s)", scan_token_for_message(),
                      field);
    } else if (scan_read_errno() != 0) {
        std::snprintf(text, size, "cannot read the file (%s) where %s belongs",
                      std::strerror(scan_read_errno()), field);
    } else {
        std::snprintf(text, size, "the data ends where %s belongs", field);
    }
    return text;
}

static bool read_header_value(scan_result result, const char* line_name, const char* field,
                              const char* example) {
    if (result == scan_number) return true;
    // Two buffers, because snprintf may not read from the one it writes: the reason is built
    // first, then copied into detail.
    char reason[200];
    char detail[300];
    std::snprintf(detail, sizeof detail, ": %s; it must hold %s",
                  unread_reason(result, field, reason, sizeof reason), example);
    report(line_name, detail);
    return false;
}

// The next record, read token by token; false, reported, when it cannot be
// read.
static bool read_record(int32_t* code, float* x, float* t) {
    scan_result result = scan_code(code);
    const char* field = "a record code";
    // An end code is enough by itself: x and t are then left unset, so the caller must test for
    // END_OF_DATA before using them.
    if (result == scan_number && *code != END_OF_DATA) {
        field = "the x of a record";
        result = scan_float(x);
        if (result == scan_number) {
            field = "the t of a record";
            result = scan_float(t);
        }
    }
    if (result == scan_number) return true;
    char reason[200];
    char detail[300];
    // Data that stops after a code and its x leaves field at the t, so the message adds "in the
    // middle of a record".
    bool at_record_start = std::strcmp(field, "a record code") == 0;
    if (result == scan_end_of_data && scan_read_errno() == 0)
        std::snprintf(detail, sizeof detail, "the data ends %sbefore the end record (-1 0 0)",
                      at_record_start ? "" : "in the middle of a record, ");
    else
        std::snprintf(detail, sizeof detail, "%s; the records from here on are not read",
                      unread_reason(result, field, reason, sizeof reason));
    report("", detail);
    return false;
}

horizon_status read_horizons(float* v_zero, float* k) {
    scan_start(f1);
    ray_start();

    const char* velocity = "cannot read the velocity line";
    const char* velocity_example = "v_zero and k, such as \"2000 0.5\"";
    if (!read_header_value(scan_float(v_zero), velocity, "v_zero", velocity_example) ||
        !read_header_value(scan_float(k), velocity, "k", velocity_example))
        return horizons_unreadable;

    double z_max, x_max, t_max;
    const char* extents = "cannot read the extents line";
    const char* extents_example = "z_max x_max top_left t_max, such as \"8000 10000 0 4\"";
    // The first failure skips the remaining reads, so only one message appears. The file's order
    // is not set_screen's: "8000 10000 0 4" becomes set_screen(0, 8000, 10000, 4).
    if (!read_header_value(scan_double(&z_max), extents, "z_max", extents_example) ||
        !read_header_value(scan_double(&x_max), extents, "x_max", extents_example) ||
        !read_header_value(scan_double(&top_left), extents, "top_left", extents_example) ||
        !read_header_value(scan_double(&t_max), extents, "t_max", extents_example))
        return horizons_unreadable;

    set_screen(top_left, z_max, x_max, t_max);

    // The loop must go on with this same state, since the pipeline may already have taken the
    // first records.
    record_state state;
    pipeline_records(state, *v_zero, *k);
    for (;;) {
        int32_t code;
        float x, t;
        // The token-by-token fallback relies on a refused quick read leaving the scanner at the
        // record's first token.
        if (!scan_quick_record(&code, &x, &t) && !read_record(&code, &x, &t)) {
            if (output_file) listing_end();
            return horizons_cut_short;
        }
        if (code == END_OF_DATA) {
            if (output_file) listing_end();
            return horizons_complete;
        }
        take_record(state, code, x, t, *v_zero, *k);
    }
}
