// The conversion on its own: segments converted into a sink that keeps them.
#include "convert/ray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/segment_sink.h"
#include "core/run_state.h"

namespace {

// Each segment as the listing would give it: "representation xs vs xe ve first".
std::vector<std::string> kept;

void keep(void*, representation which, double xs, double vs, double xe, double ve,
          bool list_start) {
    char text[160];
    std::snprintf(text, sizeof text, "%d %.3f %.3f %.3f %.3f%s", static_cast<int>(which), xs, vs,
                  xe, ve, list_start ? " first" : "");
    kept.emplace_back(text);
}
void ignore(void*) {}
void ignore_range_error(void*, const char*) {}

// The depths a run lists follow its velocity line even where another run of
// the same process converted the same picks before (as the fuzzing harness
// does run after run).
TEST(ray, depths_follow_the_velocity_of_the_run) {
    kept.clear();
    const sink_scope into_kept({nullptr, keep, ignore, ignore, ignore_range_error});
    unmig = 1;
    output_flag = 1;
    for (float v_zero : {3000.0f, 2000.0f, 3000.0f}) {
        ray_start();
        ray(0, 1, 5, 1.1f, v_zero, 0.5f);
    }
    unmig = 0;
    output_flag = 0;
    EXPECT_EQ(kept, (std::vector<std::string>{"1 0.000 1704.153 5.000 1899.184 first",
                                              "1 0.000 1136.102 5.000 1266.123 first",
                                              "1 0.000 1704.153 5.000 1899.184 first"}));
}

// The representations in the order they are handed over, each with its own
// values, and the first segment's flag passed on.
TEST(ray, representations_go_to_the_sink_migrated_first) {
    kept.clear();
    const sink_scope into_kept({nullptr, keep, ignore, ignore, ignore_range_error});
    mig = unmig = 1;
    ray_start();
    output_flag = 1;
    ray(1000, 1.0f, 1100, 1.05f, 2000, 0.5f);
    output_flag = 0;
    mig = unmig = 0;
    tim = 1;
    ray(1000, 1.0f, 1100, 1.05f, 2000, 0.5f);
    tim = 0;
    EXPECT_EQ(kept, (std::vector<std::string>{"2 378.302 922.207 440.071 970.802 first",
                                              "1 1000.000 1136.102 1100.000 1200.706 first",
                                              "0 1000.000 1.000 1100.000 1.050"}));
}

}  // namespace
