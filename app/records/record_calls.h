// The calls the reading of the records makes into the number scanner, the
// listing, the display, the conversion and the parallel reading: the
// program's own, unless a test or the benchmark's baseline sets others with
// record_calls_with, as flush_output_with sets the flush.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/records/scanner.h"

struct record_state;

// The number scanner's functions the record loop calls (app/scanner.h).
struct scan_calls {
    void (*start)(FILE* file);
    scan_result (*read_float)(float* value);
    scan_result (*read_double)(double* value);
    scan_result (*read_code)(int32_t* value);
    bool (*quick_record)(int32_t* code, float* x, float* t);
    long (*line)();
    const char* (*token_for_message)();
    int (*read_errno)();
    // The comments ahead, as scan_comments reads them; nullptr for a scanner
    // that takes none.
    void (*comments)(std::string_view* name, long* name_line) = nullptr;
};

struct record_calls {
    void (*set_screen)(double top_left, double z_max, double x_max, double t_max);
    void (*ray_start)();
    void (*ray)(float x1, float t1, float x2, float t2, float v_zero, float k);
    void (*pipeline_records)(record_state& state, float v_zero, float k);
    void (*horizon_start)();  // a start record
    void (*records_end)();    // the end record, or the end of what could be read
    // Null: the program's own scanner, called directly, so that its record
    // path stays inlined into the loop. Looked at once per run.
    const scan_calls* scanner;
};

// The calls in use; written only by record_calls_with.
extern record_calls record_calls_now;

// Sets the calls the reading makes; null brings back the program's own.
void record_calls_with(const record_calls* calls);
