#include "convert/horizon_picks.h"

#include <cmath>

#include "convert/pick_migration.h"
#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_reset.h"
#include "core/run_state.h"

migration_settings migration;
RUN_VARIABLE(migration)
horizon_picks picks_now;
RUN_VARIABLE(picks_now)

namespace {

std::vector<migrated_pick> migrated_now;  // of the horizon picks_now hands over
RUN_VARIABLE(migrated_now)

// The migrated picks, checked: a result that left the double range ends the
// run, as in the conversion of a segment.
void migrate(const float* x, const float* t, size_t n, float v_zero, float k, int64_t horizon,
             std::vector<migrated_pick>& migrated, std::vector<steep_horizon>& steep) {
    migrated.resize(n);
    const size_t left_out =
        migrate_horizon(x, t, n, v_zero, k, migration.dip_window, migrated.data());
    for (const migrated_pick& p : migrated)
        if (!p.steep && !(std::isfinite(p.x) && std::isfinite(p.z))) fp_check(p.x, p.z);
    fp_check();
    if (left_out != 0) steep.push_back({horizon, static_cast<int64_t>(left_out)});
}

// The migrated line at pick i: the segment from the pick before, where both
// could be migrated; a pick migrated between two that could not stands alone.
// The line's first pick is listed with its first segment.
void hand_over_migrated(const std::vector<migrated_pick>& migrated, size_t i) {
    const size_t n = migrated.size();
    const migrated_pick& p = migrated[i];
    if (p.steep) return;
    const bool joins_before = i > 0 && !migrated[i - 1].steep;
    if (joins_before) {
        const migrated_pick& q = migrated[i - 1];
        const bool opens = i == 1 || migrated[i - 2].steep;
        segments_to.segment(segments_to.context, representation::migrated, q.x, q.z, p.x, p.z,
                            opens);
    } else if (i + 1 == n || migrated[i + 1].steep) {
        segments_to.segment(segments_to.context, representation::migrated, p.x, p.z, p.x, p.z,
                            false);
    }
}

}  // namespace

void picks_start() { picks_now = {}; }

void picks_add(float x, float t, float v_zero, float k) {
    horizon_picks& h = picks_now;
    if (h.horizon == 0) h.horizon = 1;
    h.x.push_back(x);
    h.t.push_back(t);
    h.v_zero = v_zero;
    h.k = k;
}

void hand_over_horizon(const float* x, const float* t, size_t n, float v_zero, float k,
                       int64_t horizon, std::vector<migrated_pick>& migrated,
                       std::vector<steep_horizon>& steep) {
    if (n < 2) return;
    // The horizon's rows name it, whichever thread hands it over and when.
    const int64_t reading = horizon_now;
    horizon_now = horizon;
    if (mig) {
        // v_zero / k, as every conversion forms it first: a k of 0 stops here.
        fp_check(static_cast<long double>(v_zero) / k);
        migrate(x, t, n, v_zero, k, horizon, migrated, steep);
    }
    const bool vertical = unmig || tim || !mig;
    // In file order, each segment's migrated depth before its other
    // representations, as segment by segment.
    for (size_t i = 0; i < n; ++i) {
        if (mig) hand_over_migrated(migrated, i);
        if (i == 0 || !vertical) continue;
        output_flag = i == 1;
        ray_vertical(x[i - 1], t[i - 1], x[i], t[i], v_zero, k);
    }
    output_flag = 0;
    horizon_now = reading;
}

void picks_end_horizon() {
    horizon_picks& h = picks_now;
    hand_over_horizon(h.x.data(), h.t.data(), h.x.size(), h.v_zero, h.k, h.horizon, migrated_now,
                      h.steep);
    h.x.clear();
    h.t.clear();
}
