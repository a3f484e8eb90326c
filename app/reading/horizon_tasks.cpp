/*
 * Turns start and point records into one task per horizon, converts tasks into memory and replays
 * them to the run in order. A task passes from gather_record to run_task to hand_on_task, and the
 * horizon still open at the end goes through reopen_horizon. The picks stay in the task until it
 * is handed on, so a failed conversion can be repeated from them.
 */
#include "app/reading/horizon_tasks.h"

#include <new>

#include "app/records/records.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_state.h"
#include "display/plot.h"

void gather_record(horizon_task& open, int32_t code, float x, float t,
                   std::vector<horizon_task>& closed) {
    if (code == HORIZON_START) {
        const int64_t next = open.horizon + 1;
        open.separator_after = true;
        closed.push_back(std::move(open));
        open = horizon_task{};
        open.horizon = next;
    } else if (code == HORIZON_POINT) {
        // Points before any start record form horizon 1, so the next start opens 2; a file
        // beginning with a start closes an empty task numbered 0 and opens 1.
        if (open.horizon == 0) open.horizon = 1;
        open.x.push_back(x);
        open.t.push_back(t);
    }
}

void run_task(horizon_task& task, float v_zero, float k, bool direct, bool figure) {
    // Limit 0 leaves the text unbounded, which is why listing_full is not caught below.
    task.out.clear(0, direct, figure);
    task.steep.clear();
    const sink_scope into_task(keeping_in(task.out));
    fp_ahead = true;
    fp_begin();
    try {
        hand_over_horizon(task.x.data(), task.t.data(), task.x.size(), v_zero, k, task.horizon,
                          task.migrated, task.steep);
    } catch (const fp_ahead_event&) {
        // Partial output stays in out but is not used: hand_on_task sees again and converts from
        // the picks.
        task.again = true;
    } catch (const std::bad_alloc&) {
        task.again = true;
    }
    fp_ahead = false;
    fp_begin();
    task.migrated = {};
}

void hand_on_task(horizon_task& task, float v_zero, float k, line_list* drawn) {
    if (task.again || !task.done) {
        hand_over_horizon(task.x.data(), task.t.data(), task.x.size(), v_zero, k, task.horizon,
                          task.migrated, picks_now.steep);
        if (drawn != nullptr) drawn->colour = drawn_here;
    } else {
        if (output_file) list_kept(task.out);
        pass_on_kept(task.out);
        const line_list& lines = task.out.lines;
        if (drawn == nullptr) {
            draw_lines(lines);
        } else if (lines.colour >= 0) {
            // A negative colour means the task left no lines, so the earlier position stands.
            drawn->colour = lines.colour;
            drawn->last_x = lines.last_x;
            drawn->last_y = lines.last_y;
        }
        picks_now.steep.insert(picks_now.steep.end(), task.steep.begin(), task.steep.end());
    }
    if (task.separator_after) segments_to.horizon_start(segments_to.context);
    task = horizon_task{};
}

void reopen_horizon(horizon_task& open, float v_zero, float k) {
    picks_now.x = std::move(open.x);
    picks_now.t = std::move(open.t);
    picks_now.horizon = open.horizon;
    picks_now.v_zero = v_zero;
    picks_now.k = k;
}
