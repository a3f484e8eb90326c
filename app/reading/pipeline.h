// The records of a large horizon file read, converted and listed by several
// threads at once, and listed and drawn in file order by the calling thread:
// the same listing, pixels and messages as reading them one by one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/records.h"

// How the records are read, set from the environment before the run (by main
// and the tests), and what the last pipeline_records call did.
struct pipeline_options {
    // Threads that take part, the calling one included; 1 reads the records
    // one by one as always. From HZPLOT_THREADS.
    int threads = 1;
    // Bytes of the file each thread takes at a time, 0: chosen for the file's
    // size (a test may make it small to put block boundaries everywhere);
    // files of fewer than eight blocks after their two header lines are read
    // one by one. From HZPLOT_BLOCK_SIZE.
    size_t block_size = 0;
    // The plot's lines are kept and drawn; false where only the listing is
    // wanted.
    bool plot = true;
    // Blocks the last pipeline_records call converted on its threads, for
    // tests and measurements: the blocks it left to the reading one by one
    // are not counted. Written by pipeline_records.
    int64_t blocks_taken = 0;
};
extern pipeline_options pipeline_settings;

// Reads the records from where the scanner stands, when the file is large and
// seekable and more than one thread is wanted. A record that ends the reading
// or that only the reading one by one can take (an end record, a token that
// is no number, a Ctrl-Z) ends the pipeline at that record; anything unusual
// in a block (a range error, a floating-point stop, a Ctrl-Z before its first
// record, a read that falls short, memory that cannot be had) or the file's
// last block ends it at the start of that block. Records of other codes are
// skipped there as the reading one by one skips them. Returns with the scanner
// and state where the pipeline ended, for the reading one by one to go on
// from; without the pipeline (or the memory for it) returns at once. Takes the
// threads the system gives, down to none besides the calling one.
void pipeline_records(record_state& state, float v_zero, float k);
