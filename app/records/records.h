// What one record of the horizon file does, wherever it is read: a start
// record opens a horizon, a point closes a segment with the point before it.
#pragma once

#include <cstdint>

#include "app/records/record_calls.h"
#include "convert/horizon_picks.h"
#include "convert/ray.h"
#include "core/run_state.h"

constexpr int32_t HORIZON_START = 1;
constexpr int32_t HORIZON_POINT = 0;
constexpr int32_t END_OF_DATA = -1;

// Where the reading of the records stands between two of them; with
// output_flag, all that the next record depends on.
struct record_state {
    int16_t start_flag = 1;  // the next point opens a horizon (also before any start record)
    float previous_x = 0;    // the point before
    float previous_t = 0;
};

// A start or point record (other codes are skipped).
inline void take_record(record_state& state, int32_t code, float x, float t, float v_zero,
                        float k) {
    if (code == HORIZON_START) {
        state.start_flag = 1;
        record_calls_now.horizon_start();
        ++horizon_now;  // after the horizon before has been handed on
    } else if (code == HORIZON_POINT) {
        if (migration.picks) [[unlikely]] {
            if (horizon_now == 0) horizon_now = 1;
            picks_add(x, t, v_zero, k);
            return;
        }
        if (state.start_flag) {
            if (horizon_now == 0) horizon_now = 1;
            state.start_flag = 0;
            output_flag = 1;
        } else {
            record_calls_now.ray(state.previous_x, state.previous_t, x, t, v_zero, k);
            output_flag = 0;
        }
        state.previous_x = x;
        state.previous_t = t;
    }
}
