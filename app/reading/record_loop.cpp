#include "app/reading/record_loop.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/figure/report_run.h"
#include "app/reading/pipeline.h"
#include "app/records/horizon_names.h"
#include "app/records/record_calls.h"
#include "app/records/records.h"
#include "app/records/scanner.h"
#include "convert/horizon_picks.h"
#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "core/run_reset.h"
#include "core/run_state.h"
#include "display/screen.h"

static constexpr record_calls program_calls = {
    set_screen, ray_start, ray, pipeline_records, conversion_horizon_start, conversion_records_end,
    nullptr};

record_calls record_calls_now = program_calls;
RUN_VARIABLE(record_calls_now)

void record_calls_with(const record_calls* calls) {
    record_calls_now = calls != nullptr ? *calls : program_calls;
}

// The scanner that the records are read with, as a type, so that the loop is
// built once for each: the program's, called directly, so that its record
// path is inlined into the loop, or the one set with record_calls_with.
struct own_scanner {
    static void start(FILE* file) { scan_start(file); }
    static scan_result read_float(float* value) { return scan_float(value); }
    static scan_result read_double(double* value) { return scan_double(value); }
    static scan_result read_code(int32_t* value) { return scan_code(value); }
    static bool quick_record(int32_t* code, float* x, float* t) {
        return scan_quick_record(code, x, t);
    }
    static long line() { return scan_line(); }
    static const char* token_for_message() { return scan_token_for_message(); }
    static int read_errno() { return scan_read_errno(); }
    static void comments(std::string_view* name, long* name_line) {
        scan_comments(name, name_line);
    }
};
// A scanner set in place of the program's; comments only where it reads them.
struct set_scanner {
    static void start(FILE* file) { record_calls_now.scanner->start(file); }
    static scan_result read_float(float* value) {
        return record_calls_now.scanner->read_float(value);
    }
    static scan_result read_double(double* value) {
        return record_calls_now.scanner->read_double(value);
    }
    static scan_result read_code(int32_t* value) {
        return record_calls_now.scanner->read_code(value);
    }
    static bool quick_record(int32_t* code, float* x, float* t) {
        return record_calls_now.scanner->quick_record(code, x, t);
    }
    static long line() { return record_calls_now.scanner->line(); }
    static const char* token_for_message() { return record_calls_now.scanner->token_for_message(); }
    static int read_errno() { return record_calls_now.scanner->read_errno(); }
    static void comments(std::string_view* name, long* name_line) {
        *name = {};
        *name_line = 0;
        if (record_calls_now.scanner->comments != nullptr)
            record_calls_now.scanner->comments(name, name_line);
    }
};

// The comments before the next value of the header.
template <typename scanner>
static void skip_comments() {
    std::string_view name;
    long name_line;
    scanner::comments(&name, &name_line);
}

// "FILE:LINE: what", at the line the scanner stands on.
template <typename scanner>
static result stop(const char* what, const char* detail) {
    return failure(std::string(horizon_name) + ":" + std::to_string(scanner::line()) + ": " + what +
                   detail);
}

// Why a value could not be read, for the message.
template <typename scanner>
static const char* unread_reason(scan_result scanned, const char* field, char* text, size_t size) {
    if (scanned == scan_not_a_number) {
        std::snprintf(text, size, "%s is not a number (expected %s)", scanner::token_for_message(),
                      field);
    } else if (scanner::read_errno() != 0) {
        std::snprintf(text, size, "cannot read the file (%s) where %s belongs",
                      std::strerror(scanner::read_errno()), field);
    } else {
        std::snprintf(text, size, "the data ends where %s belongs", field);
    }
    return text;
}

template <typename scanner>
static result read_header_value(scan_result scanned, const char* line_name, const char* field,
                                const char* example) {
    if (scanned == scan_number) return success();
    char reason[200];
    char detail[300];
    std::snprintf(detail, sizeof detail, ": %s; it must hold %s",
                  unread_reason<scanner>(scanned, field, reason, sizeof reason), example);
    return stop<scanner>(line_name, detail);
}

// The next record, read token by token; a failure when it cannot be read.
template <typename scanner>
static result read_record(int32_t* code, float* x, float* t) {
    std::string_view name;
    long name_line;
    scanner::comments(&name, &name_line);
    scan_result scanned = scanner::read_code(code);
    // A name on the line before a start record names the horizon it opens.
    if (scanned == scan_number && *code == HORIZON_START && name_line != 0 &&
        scanner::line() == name_line + 1)
        horizon_name_read(horizon_now + 1, name);
    const char* field = "a record code";
    if (scanned == scan_number && *code != END_OF_DATA) {
        field = "the x of a record";
        scanned = scanner::read_float(x);
        if (scanned == scan_number) {
            field = "the t of a record";
            scanned = scanner::read_float(t);
        }
    }
    if (scanned == scan_number) return success();
    char reason[200];
    char detail[300];
    bool at_record_start = std::strcmp(field, "a record code") == 0;
    if (scanned == scan_end_of_data && scanner::read_errno() == 0)
        std::snprintf(detail, sizeof detail, "the data ends %sbefore the end record (-1 0 0)",
                      at_record_start ? "" : "in the middle of a record, ");
    else
        std::snprintf(detail, sizeof detail, "%s; the records from here on are not read",
                      unread_reason<scanner>(scanned, field, reason, sizeof reason));
    return stop<scanner>("", detail);
}

// The velocity and extents lines, up to the screen set up for them.
template <typename scanner>
static result read_header(float* v_zero, float* k) {
    const char* velocity = "cannot read the velocity line";
    const char* velocity_example = "v_zero and k, such as \"2000 0.5\"";
    skip_comments<scanner>();
    result r = read_header_value<scanner>(scanner::read_float(v_zero), velocity, "v_zero",
                                          velocity_example);
    if (r.ok())
        r = read_header_value<scanner>(scanner::read_float(k), velocity, "k", velocity_example);
    if (!r.ok()) return r;

    double z_max, x_max, t_max;
    const char* extents = "cannot read the extents line";
    const char* extents_example = "z_max x_max top_left t_max, such as \"8000 10000 0 4\"";
    skip_comments<scanner>();
    r = read_header_value<scanner>(scanner::read_double(&z_max), extents, "z_max", extents_example);
    if (r.ok())
        r = read_header_value<scanner>(scanner::read_double(&x_max), extents, "x_max",
                                       extents_example);
    if (r.ok())
        r = read_header_value<scanner>(scanner::read_double(&top_left), extents, "top_left",
                                       extents_example);
    if (r.ok())
        r = read_header_value<scanner>(scanner::read_double(&t_max), extents, "t_max",
                                       extents_example);
    if (!r.ok()) return r;

    record_calls_now.set_screen(top_left, z_max, x_max, t_max);
    return figure_extents(top_left, z_max, x_max, t_max);
}

// The end line of the listing, after the last record read.
[[gnu::noinline]] static horizons_read end_of_records(result outcome) {
    record_calls_now.records_end();
    return {outcome, true};
}

template <typename scanner>
static horizons_read read_with(float* v_zero, float* k) {
    scanner::start(f1);
    record_calls_now.ray_start();
    picks_start();
    horizon_now = 0;
    horizon_names_start();
    result header = read_header<scanner>(v_zero, k);
    if (!header.ok()) return {header, false};

    record_state carried;  // where the parallel reading left off
    record_calls_now.pipeline_records(carried, *v_zero, *k);
    // The loop keeps copies of what the calls out of line write through
    // pointers: no address of its own values leaves it, so they stay in
    // registers (callgrind, 200 000 points -t -o on one thread: seven
    // instructions a record fewer than with state, x and t passed on).
    record_state state = carried;
    for (;;) {
        int32_t code;
        float x, t;
        if (!scanner::quick_record(&code, &x, &t)) [[unlikely]] {
            int32_t code_read;
            float x_read, t_read;
            result r = read_record<scanner>(&code_read, &x_read, &t_read);
            if (!r.ok()) return end_of_records(r);
            code = code_read;
            x = x_read;
            t = t_read;
        }
        if (code == END_OF_DATA) return end_of_records(success());
        take_record(state, code, x, t, *v_zero, *k);
    }
}

horizons_read read_horizons(float* v_zero, float* k) {
    if (record_calls_now.scanner != nullptr) [[unlikely]]
        return read_with<set_scanner>(v_zero, k);
    return read_with<own_scanner>(v_zero, k);
}
