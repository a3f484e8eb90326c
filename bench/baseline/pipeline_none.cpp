// The baseline reads its records one by one: no pipeline.
#include "app/pipeline.h"

int pipeline_threads = 1;
size_t pipeline_block_size = 0;
int64_t pipeline_blocks_taken = 0;

void pipeline_records(record_state&, float, float) {}
