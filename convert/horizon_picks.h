// The migration of whole horizons, pick by pick (--migration=picks): the
// record loop hands each point here in place of converting it segment by
// segment, and at the horizon's end its picks are migrated together, each
// once with the horizon's local dip (convert/pick_migration.h), and handed to
// the sink as the segments between consecutive picks, so that a migrated
// horizon is one line. Depth along vertical rays and time are converted as
// the segments always are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct migration_settings {
    bool picks = false;     // false: each segment migrated with its own dip (ray)
    double dip_window = 0;  // the length the dip is fitted over; 0: chosen for each horizon
};
extern migration_settings migration;

// Horizons with picks too steep to migrate, in file order.
struct steep_horizon {
    int64_t horizon;  // its number, 1 for the first of the file
    int64_t picks;    // its picks left out
};

// What the run keeps of the horizon being read, and what it has found: the
// records of a run whose migration takes whole horizons are read on one thread.
struct horizon_picks {
    std::vector<float> x, t;  // the picks of the horizon open
    float v_zero = 0, k = 0;
    int64_t horizon = 0;  // the number of the horizon open
    std::vector<steep_horizon> steep;
};
extern horizon_picks picks_now;

// Forgets the horizon and the steep picks: a run starts reading.
void picks_start();

// A point of the horizon open.
void picks_add(float x, float t, float v_zero, float k);

// The horizon open ends (a start record or the end of the records): its picks
// are migrated and handed to this thread's sink. Nothing when none are kept.
void picks_end_horizon();

struct migrated_pick;

// One horizon's n picks migrated and handed to this thread's sink, as
// picks_end_horizon hands over the horizon open; migrated is room for the
// migrated picks, and a horizon with picks too steep to migrate is added to
// steep.
void hand_over_horizon(const float* x, const float* t, size_t n, float v_zero, float k,
                       int64_t horizon, std::vector<migrated_pick>& migrated,
                       std::vector<steep_horizon>& steep);
