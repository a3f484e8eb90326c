// Conversion of one horizon segment, two consecutive time picks, into the
// segment drawn and listed for each representation the command line selected:
// migrated along the circular rays of the linear velocity law
// v = v_zero + k z, depth along vertical rays, and time as picked, in that
// order, each handed to this thread's sink (convert/segment_sink.h).
#pragma once

#include <cstdint>

// Each thread that converts segments has its own of these, and of what ray
// keeps from one segment to the next.
extern thread_local double ktb2;  // k t1 / 2, the exponent at the start pick; set by every ray call
extern thread_local double kte2;  // k t2 / 2, the exponent at the end pick; set by every ray call
extern thread_local double
    v_k;  // v_zero / k, the length scale of the medium; set by every ray call

// Forgets what the conversion keeps from one segment to the next on this
// thread: called when a run starts reading its horizon file, whose velocity
// line may differ from the last run's.
void ray_start();

void ray(float x1, float t1, float x2, float t2, float v_zero, float k);

// The same without the migrated representation: the depth along vertical rays
// and the time, where they are drawn, for a migration that takes whole
// horizons (convert/horizon_picks.h).
void ray_vertical(float x1, float t1, float x2, float t2, float v_zero, float k);

// The segments this thread has migrated, and how many of them were steeper
// than the migration takes (an emergence sine beyond 0.71) and so migrated at
// the angle of 0.7.
struct classic_tally {
    int64_t migrated = 0;
    int64_t clamped = 0;
};
extern thread_local classic_tally classic_counts;
