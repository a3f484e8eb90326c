// The calls the reading of the records makes into the display, the conversion
// and the parallel reading: the program's own functions, unless a test sets
// others with record_calls_with, as flush_output_with sets the flush.
#pragma once

struct record_state;

struct record_calls {
    void (*set_screen)(double top_left, double z_max, double x_max, double t_max);
    void (*ray_start)();
    void (*ray)(float x1, float t1, float x2, float t2, float v_zero, float k);
    void (*pipeline_records)(record_state& state, float v_zero, float k);
};

// The calls in use; written only by record_calls_with.
extern record_calls record_calls_now;

// Sets the calls the reading makes; null brings back the program's own.
void record_calls_with(const record_calls* calls);
