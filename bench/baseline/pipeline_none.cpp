// The baseline reads its records one by one: no pipeline.
#include "app/pipeline.h"

pipeline_options pipeline_settings;

void pipeline_records(record_state&, float, float) {}
