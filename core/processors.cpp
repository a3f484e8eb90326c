/*
 * Counts the processors in the calling thread's affinity mask.
 */
#include "core/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

unsigned usable_processors() {
    if (cpu_set_t usable; sched_getaffinity(0, sizeof usable, &usable) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&usable)));
    // hardware_concurrency gives 0 when it cannot tell, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}
