/*
 * Drives the report API with two computed folds to make a test figure, and runs shell commands for
 * their output. The folds are formulas for two-way time, turned into depth and, on request,
 * migrated segment by segment. The report calls keep one order: begin, names, each horizon
 * followed by its segments, caption, finish.
 */
#include "tests/report/synthetic.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

std::string figure_path(const std::string& name) {
    ::mkdir(REPORT_OUTPUT_DIR, 0777);
    return std::string(REPORT_OUTPUT_DIR) + "/" + name;
}

namespace {

// Two-way time of each fold at x (km): a syncline about 8 km, an anticline
// about 16 km.
double syncline(double x) { return 1.2 + 0.5 * std::exp(-std::pow((x - 8) / 3, 2)); }
// Time grows downward, so the subtracted bump raises the crest: about 2.2 s far out on the flanks,
// 1.7 s at x = 16.
double anticline(double x) { return 2.2 - 0.5 * std::exp(-std::pow((x - 16) / 3, 2)); }

// Depth along a vertical ray for v = v_zero + k z.
double depth(double t) { return synthetic_v_zero / synthetic_k * std::expm1(synthetic_k * t / 2); }

}  // namespace

result make_folds_figure(const report_settings& settings, const report_content& content,
                         report_format format, const std::string& path,
                         const report_extents& extents, const std::vector<std::string>& names) {
    result r = report_begin(settings, extents, content);
    if (!r.ok()) return r;
    report_names(names);
    for (double (*fold)(double) : {syncline, anticline}) {
        report_horizon();
        // 400 steps of 0.05 km cover x from 2 to 22; the last segment runs from 21.95 to 22.
        for (int i = 0; i < 400; ++i) {
            const double x1 = 2 + 0.05 * i, x2 = x1 + 0.05;
            const double t1 = fold(x1), t2 = fold(x2);
            const double z1 = depth(t1), z2 = depth(t2);
            if (content.migrated) {
                // Each segment moves up its own dip, so that migrated
                // segments do not meet, as the program's do not.
                const double dip = (z2 - z1) / (x2 - x1);
                // The slope is the tangent of the dip angle: 0.75 gives a sine of 0.6, and the
                // root below a cosine of 0.8. A point at depth 2 km then moves to 1.6 km, and 1.2
                // km towards smaller x.
                const double sine = dip / std::sqrt(1 + dip * dip);
                const double zm1 = z1 * std::sqrt(1 - sine * sine),
                             zm2 = z2 * std::sqrt(1 - sine * sine);
                const double xm1 = x1 - z1 * sine, xm2 = x2 - z2 * sine;
                if (content.time) report_segment(representation::time, x1, t1, x2, t2);
                if (content.unmigrated) report_segment(representation::unmigrated, x1, z1, x2, z2);
                report_segment(representation::migrated, xm1, zm1, xm2, zm2);
                report_shift((x1 + x2) / 2, (z1 + z2) / 2, (xm1 + xm2) / 2, (zm1 + zm2) / 2);
            } else {
                if (content.time) report_segment(representation::time, x1, t1, x2, t2);
                if (content.unmigrated) report_segment(representation::unmigrated, x1, z1, x2, z2);
            }
        }
    }
    report_caption("folds.hor", synthetic_v_zero, synthetic_k, synthetic_stamp);
    return report_finish(format, path);
}

std::string command_output(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Waits for the command to end and gives a wait status, not the bare exit code; WIFEXITED and
    // WEXITSTATUS decode it.
    const int s = ::pclose(pipe);
    if (status != nullptr) *status = s;
    return out;
}
