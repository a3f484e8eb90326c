// Where the conversion hands what it makes: the one path from the
// conversion to its outputs. The program's run lists and plots each segment;
// a thread of the parallel reading keeps them with its block; a library
// caller keeps their numbers. Each thread converts into the sink it set.
#pragma once

#include "core/representation.h"

struct segment_sink {
    void* context;
    // A converted segment in data units, v a depth or a two-way time;
    // list_start: the segment opens a horizon's line, so that its start
    // point is listed too.
    void (*segment)(void* context, representation which, double xs, double vs, double xe, double ve,
                    bool list_start);
    // A start record: a new horizon follows.
    void (*horizon_start)(void* context);
    // The end record: the records are all in.
    void (*records_end)(void* context);
    // exp, sinh or cosh left the double range; the conversion carries on with
    // the largest finite double.
    void (*range_error)(void* context, const char* function_name);
};

// This thread's sink; one that takes nothing until its converting code sets one.
extern thread_local segment_sink segments_to;

// Sets this thread's sink for as long as it lives, and puts back the one before.
class sink_scope {
   public:
    explicit sink_scope(const segment_sink& sink) : before_(segments_to) { segments_to = sink; }
    ~sink_scope() { segments_to = before_; }
    sink_scope(const sink_scope&) = delete;
    sink_scope& operator=(const sink_scope&) = delete;

   private:
    segment_sink before_;
};

// What the record loop tells the conversion besides segments; each passes
// it on to this thread's sink.
void conversion_horizon_start();
void conversion_records_end();

// A range error, handed to this thread's sink; the overflow flag it raised
// is cleared, as the conversion carries on.
void conversion_range_error(const char* function_name);
