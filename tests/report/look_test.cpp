/*
 * Draws the synthetic folds with three choices of content, each as PDF and PNG, and checks only
 * that the six files get written, not how they look.
 */
#include <gtest/gtest.h>

#include "tests/report/synthetic.h"

TEST(report_look, writes) {
    report_settings s;
    s.distance_unit = "km";
    s.time_unit = "s";
    // Stays on for the time-only figure too, which has no depths to connect.
    s.shifts = true;
    for (auto [name, content] : {std::pair{"all", report_content{true, true, true}},
                                 std::pair{"depth", report_content{false, true, true}},
                                 std::pair{"time", report_content{true, false, false}}}) {
        for (auto [ext, format] :
             {std::pair{".pdf", report_format::pdf}, std::pair{".png", report_format::png}}) {
            const result r =
                make_folds_figure(s, content, format, figure_path(std::string(name) + ext));
            // Not ASSERT, so one failed figure does not stop the others.
            EXPECT_TRUE(r.ok()) << r.message;
        }
    }
}
