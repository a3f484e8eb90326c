// The run's own outputs of the conversion on the thread that draws: each
// segment listed (with -o) and drawn on the screen, and with the report
// figure passed on to it too; a start record and the end record give the
// listing's separator and end lines.
#pragma once

#include "convert/segment_sink.h"

segment_sink run_sink(bool with_figure);
