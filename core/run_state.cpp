#include "core/run_state.h"

int16_t unmig = 0;
int16_t mig = 0;
int16_t tim = 0;
int16_t output_file = 0;
thread_local int16_t output_flag = 0;
thread_local int64_t horizon_now = 0;

FILE* f1 = nullptr;
FILE* f2 = nullptr;

double top_left = 0;

char msg[82];

const char* horizon_name = "";
const char* listing_name = "";
