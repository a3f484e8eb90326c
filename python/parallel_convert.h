// The conversions of the module's array calls, spread over threads. Each
// returns false, having written nothing that counts, where a chunk met a
// floating-point stop or a range error: the caller then converts on its own
// thread as the program does, which says the error in the program's words.
// The doubles written are those of the one-thread conversion.
#pragma once

#include <cstddef>

#include "core/representation.h"

// The threads of a call: one per processor the process may run on
// (HZPLOT_THREADS where it is a whole number from 1 to 1024).
unsigned threads_wanted();

// A sink's segment call that writes the segment's four doubles where
// context, a double**, points, and moves it on.
void write_segment_at(void* context, representation which, double xs, double vs, double xe,
                      double ve, bool list_start);

// Threads for n values: threads_wanted(), fewer where chunks would be small.
unsigned convert_threads(size_t n);

// The n - 1 segments between consecutive picks, of the one representation
// which, four doubles each, by ray() on each thread.
bool convert_segments_in_chunks(const float* x, const float* t, size_t n, float v_zero, float k,
                                double* segments);

// The depth along the vertical ray of each of n picks, with the formula of
// the conversion applied directly; false, too, where a pick's exponent
// could leave the double range.
bool vertical_depths_in_chunks(const float* t, size_t n, float v_zero, float k, double* depths);

// The n - 1 segments of the depth representation alone, from the depths of
// vertical_depths_in_chunks, each pick's taken once: the doubles of
// convert_segments_in_chunks in some half of its time (bench/python_peers.py,
// convert(.., "depth") of 2 000 000 picks of three decimals on two cores).
bool depth_segments_in_chunks(const float* x, const float* t, size_t n, float v_zero, float k,
                              double* segments);
