// The three ways a horizon is shown: as picked in two-way time, in depth
// along vertical rays, and migrated to depth.
#pragma once

#include <cstdint>

enum class representation : uint8_t { time, unmigrated, migrated };
