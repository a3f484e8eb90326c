// The lines of the report figure: simplified within the tolerance, joined
// where segments meet, straight where the data is, clipped at the frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <unordered_map>

#include "report/canvas/canvas.h"
#include "report/layout/layout.h"
#include "report/paths/simplify.h"
#include "tests/gfx/rgb_image.h"
#include "tests/report/synthetic.h"

namespace {

double distance_to_segment(page_point p, page_point a, page_point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy;
    const double t = d2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / d2, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The segments of a polyline by the squares of side 1 pt that their
// bounding boxes, widened by reach, meet: to find those near a point fast.
struct segment_index {
    segment_index(const std::vector<page_point>& line, double reach) : line(line) {
        for (size_t k = 0; k + 1 < std::max<size_t>(line.size(), 2); ++k) {
            const page_point a = line[k], b = line[std::min(k + 1, line.size() - 1)];
            for (long i = cell(std::min(a.x, b.x) - reach); i <= cell(std::max(a.x, b.x) + reach);
                 ++i) {
                for (long j = cell(std::min(a.y, b.y) - reach);
                     j <= cell(std::max(a.y, b.y) + reach); ++j)
                    cells[{i, j}].push_back(k);
            }
        }
    }
    static long cell(double v) { return static_cast<long>(std::floor(v)); }
    // The distance from p to the polyline, or infinity beyond reach.
    double distance(page_point p) const {
        double best = INFINITY;
        const auto found = cells.find({cell(p.x), cell(p.y)});
        if (found == cells.end()) return best;
        for (const size_t k : found->second)
            best = std::min(
                best, distance_to_segment(p, line[k], line[std::min(k + 1, line.size() - 1)]));
        return best;
    }
    const std::vector<page_point>& line;
    struct cell_hash {
        size_t operator()(const std::pair<long, long>& c) const {
            return std::hash<long>()(c.first * 1000003 + c.second);
        }
    };
    std::unordered_map<std::pair<long, long>, std::vector<size_t>, cell_hash> cells;
};

// How far the ink of one polyline can lie from that of the other, either way:
// the farthest of each one's points, and of points every 0.01 pt along each
// one's segments, from the other.
double ink_distance(const std::vector<page_point>& a, const std::vector<page_point>& b) {
    double worst = 0;
    for (const auto& [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        const segment_index near(*to, 0.2);
        for (size_t k = 0; k < from->size(); ++k) {
            const page_point p = (*from)[k], q = (*from)[std::min(k + 1, from->size() - 1)];
            const int steps = 1 + static_cast<int>(std::hypot(q.x - p.x, q.y - p.y) / 0.01);
            for (int i = 0; i < steps; ++i) {
                const double t = static_cast<double>(i) / steps;
                worst =
                    std::max(worst, near.distance({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)}));
            }
        }
    }
    return worst;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The d attributes of the SVG's stroked paths in the colour given as cairo
// writes it ("0%,44.705882%,69.803922%").
std::vector<std::string> svg_strokes(const std::string& svg, const std::string& colour) {
    std::vector<std::string> found;
    const std::regex path(
        R"re(<path style="fill:none;[^"]*stroke:rgb\(([^)]*)\)[^"]*" d="([^"]*)")re");
    for (auto i = std::sregex_iterator(svg.begin(), svg.end(), path); i != std::sregex_iterator();
         ++i) {
        if ((*i)[1] == colour) found.push_back((*i)[2]);
    }
    return found;
}

std::vector<std::vector<page_point>> subpaths(const std::string& d) {
    std::vector<std::vector<page_point>> paths;
    std::istringstream in(d);
    std::string op;
    page_point p;
    while (in >> op >> p.x >> p.y) {
        if (op == "M") paths.emplace_back();
        paths.back().push_back(p);
    }
    return paths;
}

const char* const unmigrated_svg_colour = "0%,44.705882%,69.803922%";
const char* const time_svg_colour = "0%,0%,0%";
const char* const shift_svg_colour = "69.019608%,69.019608%,69.019608%";

}  // namespace

// The ink of the simplified path lies within the tolerance of the ink of
// the points given, and theirs of its; its ends are those given; a smooth
// curve keeps few of its points, and so does a line that goes back and forth
// along itself. A path that never turns back keeps its points' order too.
TEST(report_paths, simplified_within_the_tolerance) {
    std::mt19937 random(19);
    std::normal_distribution<double> jitter(0, 0.03);
    struct row {
        const char* name;
        int points;
        size_t most_vertices;
        page_point (*at)(int, double);
        bool in_order = true;  // each point near the segment of the vertices either side
    };
    const row rows[] = {
        {"a straight line", 10000, 2,
         [](int i, double) {
             return page_point{0.01 * i, 0.003 * i};
         }},
        {"a gentle curve", 20000, 200,
         [](int i, double) {
             return page_point{0.02 * i, 100 + 40 * std::sin(i / 3000.0)};
         }},
        {"a noisy curve", 20000, 20000,
         [](int i, double e) {
             return page_point{0.02 * i, 100 + 40 * std::sin(i / 3000.0) + e};
         },
         false},
        {"a path that turns back", 3000, 3000,
         [](int i, double e) {
             const double a = i / 300.0;
             return page_point{50 + 30 * std::cos(a) + e, 50 + 20 * std::sin(2 * a)};
         },
         false},
        // Picks of a steep horizon in which some times are rounded to 0.01
        // (0.7 pt) and some not: the line goes down in steps and back.
        {"a steep line picked to mixed digits", 2000, 200,
         [](int i, double e) {
             const double t = 0.013 * i + 0.5 * e;
             return page_point{0.001 * i, i % 3 == 0 ? 0.7 * std::round(t / 0.7) : t};
         },
         false},
        {"a vertical line back and forth", 300, 20,
         [](int i, double e) {
             return page_point{10 + 0.1 * e, 5 + 3 * std::sin(i * 1.7) + 0.001 * i};
         },
         false},
        {"a level line back and forth", 300, 10,
         [](int i, double e) {
             return page_point{0.1 * i + 40 * e, 20};
         },
         false},
    };
    for (const row& r : rows) {
        path_store store(0.05);
        std::vector<page_point> given;
        for (int i = 0; i < r.points; ++i) {
            given.push_back(on_vertex_grid(r.at(i, jitter(random))));  // as the store holds them
            if (i == 0) {
                store.start(given[0]);
            } else {
                store.add(given.back());
            }
        }
        store.end();
        std::vector<page_point> v;
        for (size_t i = 0; i < store.vertices().size(); ++i) v.push_back(store.vertices()[i]);
        ASSERT_EQ(store.starts().size(), 1u);
        EXPECT_LE(v.size(), r.most_vertices) << r.name;
        EXPECT_EQ(v.front().x, given.front().x);
        EXPECT_EQ(v.back().y, given.back().y);
        EXPECT_LE(ink_distance(given, v), 0.05 + 1e-9) << r.name;
        if (!r.in_order) continue;
        // Each point lies near the segment between the vertices either side
        // of it, which come in the order given.
        size_t segment = 0;
        double worst = 0;
        for (const page_point& p : given) {
            double d = distance_to_segment(p, v[segment], v[std::min(segment + 1, v.size() - 1)]);
            while (segment + 1 < v.size() && p.x == v[segment + 1].x && p.y == v[segment + 1].y) {
                ++segment;
                d = 0;
            }
            worst = std::max(worst, d);
        }
        EXPECT_LE(worst, 0.05 + 1e-9) << r.name;
    }
}

// Segments of a representation that meet, end to start exactly, are one
// path; a segment that does not meet the last starts another, and the one
// after it carries that on.
TEST(report_paths, segments_that_meet_are_one_path) {
    report_settings s;
    ASSERT_TRUE(report_begin(s, {0, 10, 5, 3}, {true, true, false}).ok());
    report_segment(representation::time, 1, 1, 2, 1.5);
    report_segment(representation::unmigrated, 1, 1, 2, 1.5);  // another representation between
    report_segment(representation::time, 2, 1.5, 3, 1);
    report_segment(representation::time, 3, 1.0000001, 4, 2);  // all but meets
    report_segment(representation::time, 4, 2, 5, 1);
    report_segment(representation::time, 7, 1, 7, 1);  // a single point
    const std::string path = figure_path("joins.svg");
    ASSERT_TRUE(report_finish(report_format::svg, path).ok());
    const std::vector<std::string> strokes = svg_strokes(read_bytes(path), time_svg_colour);
    ASSERT_FALSE(strokes.empty());
    const auto paths = subpaths(strokes[0]);
    ASSERT_EQ(paths.size(), 3u) << strokes[0];
    EXPECT_EQ(paths[0].size(), 3u);
    EXPECT_EQ(paths[1].size(), 3u);
    EXPECT_EQ(paths[2].size(), 2u);
}

// A straight horizon in many short segments renders straight at 300 dpi:
// the centre of the line in each column of pixels lies within a small
// fraction of a pixel of one fitted line, however gently it dips.
TEST(report_paths, a_straight_horizon_renders_straight) {
    for (const double dip : {0.02, 0.3}) {
        report_settings s;
        ASSERT_TRUE(report_begin(s, {0, 20, 5, 3}, {false, true, false}).ok());
        for (int i = 0; i < 1000; ++i) {
            const double x1 = 0.02 * i, x2 = 0.02 * (i + 1);
            report_segment(representation::unmigrated, x1, 2 + dip * x1 / 20, x2,
                           2 + dip * x2 / 20);
        }
        const std::string pdf = figure_path("straight.pdf");
        ASSERT_TRUE(report_finish(report_format::pdf, pdf).ok());
        const std::string stem = figure_path("straight");
        ASSERT_EQ(command_output("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + stem + "'"),
                  "");
        const rgb_image image = read_png_rgb(stem + ".png");
        ASSERT_GT(image.width, 0);
        // The line's blue against white and black: blue less red.
        std::vector<double> xs, ys;
        for (int x = image.width / 5; x < image.width * 4 / 5; ++x) {
            double sum = 0, weighted = 0;
            for (int y = 0; y < image.height; ++y) {
                const uint32_t p = image.at(x, y);
                const double w = std::max(0, static_cast<int>(p & 255) - static_cast<int>(p >> 16));
                sum += w;
                weighted += w * y;
            }
            ASSERT_GT(sum, 0) << "no line at column " << x;
            xs.push_back(x);
            ys.push_back(weighted / sum);
        }
        double mx = 0, my = 0;
        for (size_t i = 0; i < xs.size(); ++i) mx += xs[i], my += ys[i];
        mx /= xs.size(), my /= ys.size();
        double sxy = 0, sxx = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            sxy += (xs[i] - mx) * (ys[i] - my), sxx += (xs[i] - mx) * (xs[i] - mx);
        const double slope = sxy / sxx;
        double worst = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            worst = std::max(worst, std::fabs(ys[i] - my - slope * (xs[i] - mx)));
        EXPECT_LT(worst, 0.2) << "dip " << dip;
        std::printf("dip %g: the line's centre within %.3f px of a straight line\n", dip, worst);
        EXPECT_GT(slope, 0);
    }
}

// Lines that leave the panel are cut at its frame: nothing of their colour
// lies outside it, and inside they keep their direction.
TEST(report_paths, lines_are_clipped_at_the_frame) {
    report_settings s;
    s.dpi = 150;
    const report_extents extents{0, 10, 5, 3};
    const report_content content{false, true, false};
    page_layout layout;
    ASSERT_TRUE(canvas_load().ok());
    canvas* measure = canvas_for_measuring();
    ASSERT_TRUE(lay_out(s, extents, content, {}, measure, layout).ok());
    ASSERT_EQ(canvas_close(measure), "");
    ASSERT_TRUE(report_begin(s, extents, content).ok());
    report_segment(representation::unmigrated, -5, -1, 15, 8);
    report_segment(representation::unmigrated, 15, 8, 5, 1e14);
    report_segment(representation::unmigrated, 2, 4, 2, 1e300);
    const std::string png = figure_path("clipped.png");
    ASSERT_TRUE(report_finish(report_format::png, png).ok());
    const rgb_image image = read_png_rgb(png);
    const double scale = s.dpi / 72.0;
    const panel& p = layout.depth;
    int inside = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.at(x, y);
            const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
            if ((c & 255) < (c >> 16) + 60 || py < layout.legend_baseline + 2)
                continue;  // not blue, or the legend's
            const bool in = px >= p.x - 0.5 && px <= p.x + p.width + 0.5 && py >= p.y - 0.5 &&
                            py <= p.y + p.height + 0.5;
            EXPECT_TRUE(in) << "blue at " << x << "," << y;
            if (!in) return;
            ++inside;
        }
    }
    EXPECT_GT(inside, 100);
}

// Migration-shift connectors stand at least 3 mm apart.
TEST(report_paths, shifts_are_thinned_to_3_mm) {
    report_settings s;
    s.shifts = true;
    ASSERT_TRUE(report_begin(s, {0, 10, 5, 3}, {false, true, true}).ok());
    for (int i = 0; i < 2000; ++i) {
        const double x = 0.005 * i, z = 2 + std::sin(x);
        report_shift(x, z, x - 0.3, z - 0.2);
    }
    const std::string path = figure_path("shifts.svg");
    ASSERT_TRUE(report_finish(report_format::svg, path).ok());
    const std::vector<std::string> strokes = svg_strokes(read_bytes(path), shift_svg_colour);
    ASSERT_EQ(strokes.size(), 2u);  // the connectors, and the legend's line
    const auto connectors = subpaths(strokes[0]);
    EXPECT_GT(connectors.size(), 30u);
    EXPECT_LT(connectors.size(), 100u);
    for (size_t i = 0; i < connectors.size(); ++i) {
        for (size_t k = i + 1; k < connectors.size(); ++k) {
            const double d = std::hypot(connectors[i][0].x - connectors[k][0].x,
                                        connectors[i][0].y - connectors[k][0].y);
            EXPECT_GE(d, 72 * 3 / 25.4 - 1e-3);
        }
    }
}

// A file of 2 000 000 points in all three representations gives a PDF of at
// most 4 MiB.
TEST(report_paths, two_million_points_make_a_small_pdf) {
    report_settings s;
    s.distance_unit = "km";
    s.time_unit = "s";
    s.shifts = true;
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(report_begin(s, {0, 40, 8, 4}, {true, true, true}).ok());
    std::mt19937 random(2);
    std::uniform_real_distribution<double> pick(-0.0005, 0.0005);  // picks to the millisecond
    constexpr int horizons = 20, points = 100000;
    for (int h = 0; h < horizons; ++h) {
        double x1 = 0, t1 = 0.5 + 0.15 * h;
        for (int i = 1; i < points; ++i) {
            const double x2 = 40.0 * i / points;
            const double t2 = 0.5 + 0.15 * h + 0.1 * std::sin(x2 / 3 + h) + pick(random);
            const double z1 = 2 * t1, z2 = 2 * t2;
            report_segment(representation::time, x1, t1, x2, t2);
            report_segment(representation::unmigrated, x1, z1, x2, z2);
            report_segment(representation::migrated, x1 - 0.1, z1 * 0.99, x2 - 0.1, z2 * 0.99);
            report_shift((x1 + x2) / 2, (z1 + z2) / 2, (x1 + x2) / 2 - 0.1, (z1 + z2) / 2 * 0.99);
            x1 = x2, t1 = t2;
        }
    }
    report_caption("large.hor", 2, 0.5, 0);
    const std::string path = figure_path("large.pdf");
    ASSERT_TRUE(report_finish(report_format::pdf, path).ok());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_LE(info.st_size, 4 << 20);
    std::printf("2 000 000 points: %lld bytes of PDF in %.2f s\n",
                static_cast<long long>(info.st_size), seconds);
}
