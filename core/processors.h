// How many threads the work of one run may take.
#pragma once

// The processors this process may run on (fewer than the machine's under
// taskset or a container's share), at least 1.
unsigned usable_processors();
