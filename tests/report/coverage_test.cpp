// Paths under ink of their own colour are left out of the report figure:
// only those that change nothing a reader can see.
#include "report/paths/coverage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "report/paths/covered_paths.h"
#include "tests/gfx/rgb_image.h"
#include "tests/report/synthetic.h"

namespace {

double distance_to(page_point p, page_point a, page_point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy;
    const double t = d2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / d2, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

constexpr double width = 0.75, tolerance = 0.05;

}  // namespace

// A grid says a dash is covered only when every point of the dash's stroke
// lies within the tolerance of the stroke of a dash marked before it; and in
// a dense spray it does say so of many.
TEST(report_coverage, a_dash_not_under_ink_is_never_covered) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0, 6), turn(0, 2 * M_PI), length(0, 0.8);
    coverage_grid grid(-1, -1, 8, 8, 0.05);
    std::vector<std::pair<page_point, page_point>> marked;
    int covered = 0, checked = 0;
    for (int i = 0; i < 3000; ++i) {
        const page_point a{place(random), place(random)};
        const double angle = turn(random), l = length(random);
        const page_point dash[2] = {a, {a.x + l * std::cos(angle), a.y + l * std::sin(angle)}};
        if (!grid.covers(dash, 2, width - 2 * tolerance)) {
            grid.mark(dash, 2, width / 2);
            marked.emplace_back(dash[0], dash[1]);
            continue;
        }
        ++covered;
        if (covered % 10 != 0) continue;  // checking every point of each is slow
        ++checked;
        // Every point of the stroke, sampled finely.
        for (double x = std::min(dash[0].x, dash[1].x) - width / 2;
             x <= std::max(dash[0].x, dash[1].x) + width / 2; x += 0.02) {
            for (double y = std::min(dash[0].y, dash[1].y) - width / 2;
                 y <= std::max(dash[0].y, dash[1].y) + width / 2; y += 0.02) {
                if (distance_to({x, y}, dash[0], dash[1]) > width / 2) continue;
                bool under = false;
                for (const auto& [p, q] : marked) {
                    if (distance_to({x, y}, p, q) <= width / 2 + tolerance) {
                        under = true;
                        break;
                    }
                }
                ASSERT_TRUE(under) << "dash " << i << " at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(covered, 300);
    EXPECT_GT(checked, 30);
    // A dash beyond the grid, and a dot far from any ink, are never covered.
    const page_point outside[2] = {{7.5, 7.5}, {7.6, 7.5}};
    EXPECT_FALSE(grid.covers(outside, 2, width));
    coverage_grid empty(0, 0, 4, 4, 0.05);
    const page_point dot{2, 2};
    EXPECT_FALSE(empty.covers(&dot, 1, width));
}

// The paths left out after all are in, their cells worked out on threads a
// chunk at a time, are those that a lookup of each in turn, longest first,
// leaves out, over several chunks and with long paths among the short.
TEST(report_coverage, paths_left_out_are_those_of_a_pass_longest_first) {
    std::mt19937 random(11);
    // Steps of at least 0.01 pt: a shorter one may end on the grid the
    // vertices are held on where it began, and the store keeps one of the two.
    std::uniform_real_distribution<double> place(0, 20), turn(0, 2 * M_PI), length(0.01, 0.8);
    path_store paths(0);
    std::vector<std::vector<page_point>> all;
    for (int i = 0; i < 100000; ++i) {
        // On the grid the paths hold their vertices on, as drawn.
        const page_point a = on_vertex_grid({place(random), place(random)});
        std::vector<page_point> path{a};
        const int vertices = i % 997 == 0 ? 12 : 2;  // now and then a long one
        for (int k = 1; k < vertices; ++k) {
            const double angle = turn(random), l = length(random);
            path.push_back(on_vertex_grid(
                {path.back().x + l * std::cos(angle), path.back().y + l * std::sin(angle)}));
        }
        paths.start(path[0]);
        for (size_t k = 1; k < path.size(); ++k) paths.add(path[k]);
        paths.end();
        all.push_back(path);
    }
    leave_out_covered(paths, {.left = -1,
                              .top = -1,
                              .width = 22,
                              .height = 22,
                              .line_width = width,
                              .tolerance = tolerance,
                              .cell = 0.05});
    std::vector<size_t> order;
    std::vector<double> lengths(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t k = 1; k < all[i].size(); ++k)
            lengths[i] += std::hypot(all[i][k].x - all[i][k - 1].x, all[i][k].y - all[i][k - 1].y);
        if (all[i].size() <= 8) order.push_back(i);
    }
    // Longest first, by classes 0.1 pt wide, in their order within a class.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::floor(lengths[a] / 0.1) > std::floor(lengths[b] / 0.1);
    });
    coverage_grid grid(-1, -1, 22, 22, 0.05);
    std::vector<bool> left_out(all.size());
    for (const size_t i : order) {
        if (grid.covers(all[i].data(), all[i].size(), width - 2 * tolerance))
            left_out[i] = true;
        else
            grid.mark(all[i].data(), all[i].size(), width / 2);
    }
    std::vector<page_point> kept;
    size_t kept_paths = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (left_out[i]) continue;
        kept.insert(kept.end(), all[i].begin(), all[i].end());
        ++kept_paths;
    }
    ASSERT_LT(kept_paths, all.size() * 9 / 10);  // many are left out
    ASSERT_EQ(paths.starts().size(), kept_paths);
    ASSERT_EQ(paths.vertices().size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(paths.vertices()[i].x, kept[i].x) << i;
        ASSERT_EQ(paths.vertices()[i].y, kept[i].y) << i;
    }
}

// Left out in passes as the paths come, every path left out lies under ink
// that is drawn in the end: the paths one pass keeps, later ones never leave
// out.
TEST(report_coverage, passes_as_the_paths_come_leave_out_only_paths_under_ink_kept) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0, 10), turn(0, 2 * M_PI), length(0, 0.8);
    const coverage_rule rule{.left = -1,
                             .top = -1,
                             .width = 12,
                             .height = 12,
                             .line_width = width,
                             .tolerance = tolerance,
                             .cell = 0.05};
    coverage_passes passes(rule);
    path_store paths(0);
    std::vector<std::vector<page_point>> all;
    for (int i = 0; i < 60000; ++i) {
        if (i % 10000 == 0) passes.pass(paths);
        const page_point a = on_vertex_grid({place(random), place(random)});
        const double angle = turn(random), l = length(random);
        all.push_back({a, on_vertex_grid({a.x + l * std::cos(angle), a.y + l * std::sin(angle)})});
        paths.start(all.back()[0]);
        paths.add(all.back()[1]);
        paths.end();
    }
    passes.pass(paths);
    const vertex_list& v = paths.vertices();
    const std::vector<size_t>& starts = paths.starts();
    coverage_grid kept_ink(rule.left, rule.top, rule.width, rule.height, rule.cell);
    for (const size_t start : starts) {
        const page_point dash[2] = {v[start], v[start + 1]};
        kept_ink.mark(dash, 2, width / 2);
    }
    // The paths kept are those given, in their order: the others were left out.
    size_t next = 0, left_out = 0;
    for (const std::vector<page_point>& path : all) {
        if (next < starts.size() && v[starts[next]].x == path[0].x &&
            v[starts[next]].y == path[0].y && v[starts[next] + 1].x == path[1].x &&
            v[starts[next] + 1].y == path[1].y) {
            ++next;
            continue;
        }
        ++left_out;
        EXPECT_TRUE(kept_ink.covers(path.data(), 2, width - 2 * tolerance));
    }
    EXPECT_EQ(next, starts.size());
    EXPECT_GT(left_out, all.size() / 10);
}

// A spray of short dashes, as migration makes of a noisy horizon, renders
// at 300 dpi alike with the covered dashes left out and with all of them,
// and the file is much smaller.
TEST(report_coverage, leaving_out_covered_dashes_renders_the_same) {
    off_t sizes[2] = {};
    rgb_image images[2];
    for (const bool leave_out : {false, true}) {
        report_settings s;
        s.leave_out_covered = leave_out;
        ASSERT_TRUE(report_begin(s, {0, 10, 5, 3}, {false, true, true}).ok());
        std::mt19937 random(3);
        std::normal_distribution<double> scatter(0, 0.01);
        std::uniform_real_distribution<double> along(0, 10);
        report_segment(representation::unmigrated, 0, 1, 10, 4);
        for (int i = 0; i < 20000; ++i) {
            // Twenty horizons, of one colour: the dashes of each lie under
            // the others' ink too.
            if (i % 1000 == 0) report_horizon();
            const double x = along(random), z = 2 + 0.1 * std::sin(x) + scatter(random);
            report_segment(representation::migrated, x, z, x + 0.004, z + scatter(random) * 0.1);
        }
        const std::string stem = figure_path(leave_out ? "spray-thinned" : "spray-all");
        ASSERT_TRUE(report_finish(report_format::pdf, stem + ".pdf").ok());
        struct stat info;
        ASSERT_EQ(::stat((stem + ".pdf").c_str(), &info), 0);
        sizes[leave_out] = info.st_size;
        ASSERT_EQ(
            command_output("pdftoppm -r 300 -png -singlefile '" + stem + ".pdf' '" + stem + "'"),
            "");
        images[leave_out] = read_png_rgb(stem + ".png");
        ASSERT_GT(images[leave_out].width, 0);
    }
    // A dash left out may open a sliver of up to the tolerance, a fifth of a
    // pixel here, beside ink kept or between two kept strokes, and strokes
    // drawn over one another darken the edge pixels they share: an edge
    // pixel may lighten by some tens of levels, a few by more, but never
    // many, and the ink as a whole stays as it was.
    ASSERT_EQ(images[0].width, images[1].width);
    ASSERT_EQ(images[0].height, images[1].height);
    int worst = 0;
    size_t inked = 0, beyond_a_few = 0, beyond_a_quarter = 0;
    double ink[2] = {};
    for (size_t i = 0; i < images[0].pixels.size(); ++i) {
        const uint32_t a = images[0].pixels[i], b = images[1].pixels[i];
        int d = 0;
        for (int shift : {0, 8, 16}) {
            const int ca = static_cast<int>((a >> shift) & 255),
                      cb = static_cast<int>((b >> shift) & 255);
            d = std::max(d, std::abs(ca - cb));
            ink[0] += 255 - ca;
            ink[1] += 255 - cb;
        }
        worst = std::max(worst, d);
        inked += a != 0xffffff;
        beyond_a_few += d > 8;
        beyond_a_quarter += d > 64;
    }
    EXPECT_LT(beyond_a_few * 20, inked);
    EXPECT_LT(beyond_a_quarter * 200, inked);
    EXPECT_LT(std::fabs(ink[1] - ink[0]), ink[0] / 100);
    EXPECT_LT(sizes[1] * 3, sizes[0] * 2);
    std::printf(
        "a spray of 20 000 dashes: %lld bytes of PDF with all, %lld thinned; %zu of %zu "
        "inked pixels differ by more than 8 levels, the most by %d\n",
        static_cast<long long>(sizes[0]), static_cast<long long>(sizes[1]), beyond_a_few, inked,
        worst);
}

// A migrated spray too dense for dashes is thinned of paths under ink as it
// comes, in passes: at 300 dpi it draws as all of it does.
TEST(report_coverage, a_dense_spray_thinned_as_it_comes_draws_as_all_of_it) {
    rgb_image images[2];
    for (const bool leave_out : {false, true}) {
        report_settings s;
        s.leave_out_covered = leave_out;
        ASSERT_TRUE(report_begin(s, {0, 10, 5, 3}, {false, false, true}).ok());
        std::mt19937 random(7);
        std::normal_distribution<double> scatter(0, 0.01);
        std::uniform_real_distribution<double> along(0, 10);
        // More paths than a pass waits for, far longer in all than dashes
        // can show on: 2 200 000 segments of some 0.5 pt, none meeting the
        // last.
        for (int i = 0; i < 2200000; ++i) {
            if (i % 100000 == 0) report_horizon();
            const double x = along(random), z = 2 + 0.5 * std::sin(x + i % 100000 / 3e4);
            report_segment(representation::migrated, x, z + scatter(random), x + 0.01,
                           z + scatter(random));
        }
        const std::string path = figure_path(leave_out ? "dense-thinned.png" : "dense-all.png");
        ASSERT_TRUE(report_finish(report_format::png, path).ok());
        images[leave_out] = read_png_rgb(path);
        ASSERT_GT(images[leave_out].width, 0);
    }
    ASSERT_EQ(images[0].width, images[1].width);
    ASSERT_EQ(images[0].height, images[1].height);
    size_t inked = 0, beyond_a_quarter = 0;
    double ink[2] = {};
    for (size_t i = 0; i < images[0].pixels.size(); ++i) {
        const uint32_t a = images[0].pixels[i], b = images[1].pixels[i];
        int d = 0;
        for (int shift : {0, 8, 16}) {
            const int ca = static_cast<int>((a >> shift) & 255),
                      cb = static_cast<int>((b >> shift) & 255);
            d = std::max(d, std::abs(ca - cb));
            ink[0] += 255 - ca;
            ink[1] += 255 - cb;
        }
        inked += a != 0xffffff;
        beyond_a_quarter += d > 64;
    }
    EXPECT_LT(beyond_a_quarter * 200, inked);
    EXPECT_LT(std::fabs(ink[1] - ink[0]), ink[0] / 100);
    std::printf(
        "a dense spray of 2 200 000 segments: %zu of %zu inked pixels differ by more than "
        "64 levels\n",
        beyond_a_quarter, inked);
}
