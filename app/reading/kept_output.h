// What a thread converting ahead of the run makes, kept to be handed on in
// its turn: the listing's lines, the plot's lines, the report figure's
// segments, the range errors met and the tally of migrated segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "display/plot.h"
#include "listing/listing.h"

// A range error, said when the lines are listed: after the first at bytes of
// them, as the reading one by one says it after the lines converted before.
struct kept_range_error {
    size_t at;
    const char* function_name;
};

// A segment converted for the report figure, and its horizon's number.
// 48 bytes in this order, 56 with which first: the blocks in flight hold
// some 30 MB of them at 20 000 000 points of -u -m (bench/report_memory.sh).
struct kept_segment {
    double x1, v1, x2, v2;
    int64_t horizon = 0;  // horizon_now as it was kept
    representation which;
    bool starts_horizon = false;  // no segment: a start record
};

struct kept_output {
    listing_text text;
    line_list lines;
    std::vector<kept_range_error> range_errors;  // in the order they came
    std::vector<kept_segment> figure_segments;   // when the report figure takes them
    classic_tally tally;                         // of the segments migrated
    bool figure = false;                         // keep the figure's segments
    bool plot = true;                            // keep the plot's lines

    // Empties it for the next work; limit bounds the listing's bytes (0: any).
    void clear(size_t limit, bool direct, bool with_figure);
};

// The sink that keeps what the conversion makes in output.
segment_sink keeping_in(kept_output& output);

// The listing's lines to the file, with the range errors said in their
// place, each once the lines before it are in the file, through this
// thread's sink.
void list_kept(const kept_output& output);

// The rest to the run, but the plot's lines, which are the caller's to draw:
// the range errors where there is no listing to say them, the figure's
// segments (each with horizon_now its own, as when it is converted on the
// run's thread) and the tally.
void pass_on_kept(const kept_output& output);
