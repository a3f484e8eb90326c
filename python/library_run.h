// The program's reading, conversion and listing as calls of a library: one
// call at a time (the run-wide state is the program's), each starting from
// the state of a fresh run and putting back what it changed, the floating-
// point environment included. Numbers are read and written as in the C locale,
// whatever the caller's. Failures are thrown, as the types below, with
// nothing written and the range errors of exp, sinh and cosh said before them
// ("exp: OVERFLOW error\n" ...) in range_errors; a call that returns writes
// those to standard error, as the program writes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "python/listed_text.h"

// The reading stopped before the end record: message is the program's
// ("FILE:LINE: why"), listing what was listed up to there.
struct horizon_error {
    std::string message;
    listed_text listing;
    std::string range_errors;
};

// The floating-point stop: "Floating point error: Divide by 0." and the like.
struct stop_error {
    std::string message;
    std::string range_errors;
};

// The horizon file could not be opened: errno's value then.
struct open_error {
    int number;
    std::string path;
};

struct horizon_file {
    float v_zero = 0, k = 0;                               // the velocity line
    double z_max = 0, x_max = 0, top_left = 0, t_max = 0;  // the extents line
    std::vector<std::vector<float>> horizons;  // x, t, x, t ... of each horizon in file order
    std::vector<std::string> names;            // each horizon's "# name:", empty for none
};

// The switches -u, -m and -t.
struct representations {
    bool depth = false, migrated = false, time = false;
};

// The horizon file's header and records as read, without converting them.
horizon_file read_horizon_file(const std::string& path);

// The listing the program writes for the file with -o and the switches, read
// on the program's threads (HZPLOT_THREADS, HZPLOT_BLOCK_SIZE).
listed_text listing_of(const std::string& path, representations shown);

// Hold calls off across a fork, so that the child finds no call half done.
void hold_calls();
void release_calls();

// The n - 1 segments between consecutive picks of x and t converted for the
// one representation in shown: x start, vertical start, x end, vertical end,
// four doubles each, into segments.
void convert_picks(const float* x, const float* t, size_t n, float v_zero, float k,
                   representations shown, double* segments);

// The n picks of x and t, one horizon, each migrated once with the horizon's
// dip fitted over window around it (0: a window chosen from the picks): x
// and depth, two doubles each, into migrated; NaN for a pick too steep to
// migrate.
void migrate_picks(const float* x, const float* t, size_t n, float v_zero, float k, double window,
                   double* migrated);

// The depth along the vertical ray at each of n two-way times, into depths.
void vertical_depths(const float* t, size_t n, float v_zero, float k, double* depths);
