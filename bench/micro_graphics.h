// Shared set-up of the microbenchmarks that draw.
#pragma once

// Opens the graphics on the memory device (640x480) and sets up the plot for
// the extents "8000 10000 0 4", once per process.
void open_memory_graphics();
