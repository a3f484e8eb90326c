// Memory for the arrays the calls return. The block of the last array freed
// is kept for the next call that needs about as much, so that a loop of calls
// on horizons of a size does not have its pages cleared again every time.
#pragma once

#include <cstddef>

// Room for bytes, aligned for any number type; nullptr when none is to be had.
void* take_result_memory(size_t bytes);

// Hands back memory of take_result_memory, once its array is freed.
void give_back_result_memory(void* memory);
