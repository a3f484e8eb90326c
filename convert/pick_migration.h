// Placeholder: replaced by the fitted migration.
#pragma once

#include <cstddef>

struct migrated_pick {
    double x, z;
    bool steep;
};

size_t migrate_horizon(const float* x, const float* t, size_t n, float v_zero, float k,
                       double window, migrated_pick* out);
