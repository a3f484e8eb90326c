/*
 * Settles what the figure's legend says and where its entries stand. legend_entries turns the
 * settings, the content and the horizons into labelled samples, copying their colours from the
 * layout, which must have them by then. flow_legend then measures the labels and writes places
 * into those same entries, so a new type size or width means flowing them again.
 */
#include "report/layout/legend.h"

#include <algorithm>

bool colours_by_horizon(const report_settings& settings, const report_content& content,
                        int horizons) {
    if (settings.colour_by != report_colour_by::automatic)
        return settings.colour_by == report_colour_by::horizon;
    // Left automatic, two to six horizons get a colour each, but not where both depths are drawn,
    // as these then keep colours of their own.
    return horizons > 1 && horizons <= horizon_colours && !(content.unmigrated && content.migrated);
}

std::vector<legend_entry> legend_entries(const report_settings& settings,
                                         const report_content& content, const page_layout& layout,
                                         const legend_horizons& horizons) {
    std::vector<legend_entry> entries;
    const double w = settings.line_width;
    const bool by_horizon = colours_by_horizon(settings, content, horizons.count);
    if (by_horizon) {
        const int shown = std::min(horizons.count, horizon_colours);
        for (int i = 0; i < shown; ++i) {
            const std::vector<std::string>* names = horizons.names;
            // The names may be absent, fewer than the horizons or empty; the entry at i = 2 then
            // reads "horizon 3".
            const bool named = names != nullptr && static_cast<size_t>(i) < names->size() &&
                               !(*names)[static_cast<size_t>(i)].empty();
            entries.push_back(
                {named ? (*names)[static_cast<size_t>(i)] : "horizon " + std::to_string(i + 1),
                 layout.horizon[i], w});
        }
        if (horizons.count > horizon_colours) {
            // Text alone: its sample has the paper's colour and no width.
            entries.push_back({"colours repeat from horizon " + std::to_string(horizon_colours + 1),
                               layout.paper, 0});
        }
    }
    // With a colour per horizon, time is told apart by its panel's title.
    const uint32_t ink = layout.ink;
    if (content.time && !by_horizon) entries.push_back({"as picked", layout.time_colour, w});
    if (content.unmigrated)
        entries.push_back({"vertical rays", by_horizon ? ink : layout.unmigrated_colour, w});
    if (content.migrated)
        entries.push_back({"migrated", by_horizon ? ink : layout.migrated_colour, w, true});
    if (settings.shifts && content.unmigrated && content.migrated) {
        entries.push_back({"migration shift", layout.shift_colour, shift_width});
    }
    if (!settings.marks.empty()) {
        entries.push_back({settings.marks_name, ink, 0, false, true});
    }
    return entries;
}

namespace {

// The width of an entry, its sample and its label.
double entry_width(canvas* measure, const legend_entry& e, double size) {
    return legend_sample + legend_sample_gap + canvas_measure(measure, e.label, size).width;
}

}  // namespace

// With x = 4, right = 100 and entries 40, 40 and 30 wide, the first two start at 4 and 53; the
// third would start at 102, so it opens row 2 at 4, and last_end is 34.
int flow_legend(canvas* measure, std::vector<legend_entry>& legend, double x, double right,
                double baseline, double line, double size, double& last_end) {
    int rows = legend.empty() ? 0 : 1;
    double at = x;
    for (legend_entry& e : legend) {
        const double w = entry_width(measure, e, size);
        // No row could hold this entry. Those before it have been placed already and last_end is
        // left as it was, so a caller must look at the result first.
        if (x + w > right) return 0;
        if (at > x && at + w > right) {
            at = x;
            ++rows;
        }
        e.x = at;
        e.baseline = baseline + (rows - 1) * line;
        at += w + legend_space;
    }
    last_end = at - legend_space;
    return rows;
}
