// Whole horizons migrated on the threads of the parallel reading, where each
// pick is migrated with its horizon's dip (--migration=picks): the calling
// thread gathers each horizon's picks from the blocks in file order, a
// horizon closed by a start record becomes a task, any thread migrates a
// task into its kept output, and the calling thread hands the tasks on in
// file order. A horizon's result depends on its picks alone, so the listing
// and the plot are those of the reading one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "app/reading/kept_output.h"
#include "convert/horizon_picks.h"
#include "convert/pick_migration.h"

struct horizon_task {
    std::vector<float> x, t;       // the horizon's picks
    int64_t horizon = 0;           // its number, as the reading one by one counts them
    bool separator_after = false;  // a start record closed it: its separator follows
    bool done = false;             // migrated into out
    bool again = false;  // left to the run's own path: a stop, or memory that could not be had
    std::vector<migrated_pick> migrated;
    std::vector<steep_horizon> steep;
    kept_output out;
};

// A start or point record added to the horizon open; a start record closes
// it into closed and opens the next.
void gather_record(horizon_task& open, int32_t code, float x, float t,
                   std::vector<horizon_task>& closed);

// The task's horizon migrated into its kept output, on a thread converting
// ahead; direct and figure as the kept output takes them.
void run_task(horizon_task& task, float v_zero, float k, bool direct, bool figure);

// The task handed on to the run in its turn, on the calling thread: its
// listing and its lines, or, where it was left to the run's own path, its
// horizon migrated there; then its separator. With drawn, the threads drew
// the lines themselves, and drawn keeps where the last of them left the
// colour and the position; after a horizon migrated here, drawn_here as its
// colour, since that one left them as they are.
constexpr int16_t drawn_here = -2;
void hand_on_task(horizon_task& task, float v_zero, float k, line_list* drawn);

// The horizon still open when the parallel reading ends goes back to the
// reading one by one, which carries on with it.
void reopen_horizon(horizon_task& open, float v_zero, float k);
