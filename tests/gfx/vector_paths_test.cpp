// The paths of the vector device: however a path's vertices are cut and its
// staircases straightened, drawn with line() it lights the pixels the lines
// it was given light.
#include "gfx/devices/vector_paths.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "gfx_test_support.h"

namespace {

using gfx::point;

// The pixels line() lights along the polyline.
std::set<pixel> lit_by(const std::vector<point>& vertices) {
    closegraph();
    setenv("HZPLOT_SCREEN", "64x64", 1);
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    if (vertices.size() == 1) line(vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y);
    for (size_t i = 1; i < vertices.size(); ++i) {
        line(vertices[i - 1].x, vertices[i - 1].y, vertices[i].x, vertices[i].y);
    }
    return lit_pixels();
}

std::vector<point> built(const std::vector<point>& vertices) {
    gfx::path_builder path;
    path.start(vertices[0]);
    for (size_t i = 1; i < vertices.size(); ++i) path.add(vertices[i]);
    return path.finish();
}

// Random walks of steps to neighbouring pixels and of longer jumps, with
// drifts that make straight stretches, back-and-forth runs in one column or
// row, and repeats.
TEST_F(graphics_test, a_built_path_lights_the_pixels_of_its_lines) {
    std::mt19937 random(12);
    for (int walk = 0; walk < 400; ++walk) {
        SCOPED_TRACE(walk);
        std::vector<point> vertices{{32, 32}};
        const int drift_x = static_cast<int>(random() % 3) - 1;
        const int style = walk % 4;
        for (int i = 0; i < 60; ++i) {
            point p = vertices.back();
            if (style == 0) {  // a line's staircase, now and then broken
                p.x += 1;
                p.y += (random() % 3 == 0) ? 1 : 0;
            } else if (style == 1) {  // steps in any direction
                p.x += static_cast<int>(random() % 3) - 1 + (random() % 4 == 0 ? drift_x : 0);
                p.y += static_cast<int>(random() % 3) - 1;
            } else if (style == 2) {  // up and down one column, then on
                p.y += static_cast<int>(random() % 9) - 4;
                if (random() % 5 == 0) p.x += 1;
            } else {  // jumps
                p.x += static_cast<int>(random() % 7) - 3;
                p.y += static_cast<int>(random() % 7) - 3;
            }
            p.x = std::clamp(p.x, 0, 63);
            p.y = std::clamp(p.y, 0, 63);
            vertices.push_back(p);
        }
        const std::vector<point> cut = built(vertices);
        EXPECT_LE(cut.size(), vertices.size());
        EXPECT_EQ(lit_by(cut), lit_by(vertices));
    }
}

TEST_F(graphics_test, a_lines_staircase_becomes_the_line) {
    for (const point end : {point{9, 4}, point{4, 9}, point{9, -4}, point{-9, 4}, point{13, 13}}) {
        SCOPED_TRACE(testing::Message() << end.x << "," << end.y);
        const point start{20, 20}, stop{20 + end.x, 20 + end.y};
        // The pixels of the line in order, each a step from the one before.
        std::set<pixel> lit = lit_by({start, stop});
        std::vector<point> stairs{start};
        while (stairs.back() != stop) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const point next{stairs.back().x + dx, stairs.back().y + dy};
                    if (lit.erase({next.x, next.y}) != 0 && next != start) stairs.push_back(next);
                }
            }
        }
        EXPECT_EQ(built(stairs), (std::vector<point>{start, stop}));
    }
}

// Pieces cut from random walks, given in shuffled order and some reversed:
// joined, they light the same pixels, and a single walk that never comes
// back near itself (its x always grows) becomes one path again.
TEST_F(graphics_test, joined_pieces_light_the_pixels_of_the_pieces) {
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::vector<point>> walks;
        const bool one_way = round % 4 == 0;
        for (int w = 0; w < 1 + round % 4; ++w) {
            std::vector<point> walk{
                {static_cast<int>(8 + random() % 48), static_cast<int>(8 + random() % 48)}};
            for (int i = 0; i < 30; ++i) {
                point p = walk.back();
                p.x = one_way ? p.x + 1 + static_cast<int>(random() % 2)
                              : std::clamp(p.x + static_cast<int>(random() % 5) - 2, 0, 63);
                p.y = std::clamp(p.y + static_cast<int>(random() % 5) - 2, 0, 63);
                walk.push_back(p);
            }
            walks.push_back(walk);
        }
        // Each walk in pieces of one to five lines.
        std::vector<std::vector<point>> cut;
        for (const auto& walk : walks) {
            for (size_t at = 0; at + 1 < walk.size();) {
                const size_t end = std::min(walk.size() - 1, at + 1 + random() % 5);
                std::vector<point> piece(walk.begin() + at, walk.begin() + end + 1);
                if (random() % 2 == 0) std::reverse(piece.begin(), piece.end());
                cut.push_back(piece);
                at = end;
            }
        }
        std::shuffle(cut.begin(), cut.end(), random);
        std::vector<point> points;
        std::vector<gfx::piece> pieces;
        std::set<pixel> expected;
        for (const auto& piece : cut) {
            pieces.push_back({points.size(), points.size() + piece.size()});
            points.insert(points.end(), piece.begin(), piece.end());
            const std::set<pixel> lit = lit_by(piece);
            expected.insert(lit.begin(), lit.end());
        }
        std::vector<gfx::piece> joined;
        std::vector<point> joined_points;
        gfx::join_pieces(points, pieces, joined, joined_points);
        std::set<pixel> got;
        for (const auto& piece : joined) {
            const std::set<pixel> lit = lit_by(
                std::vector<point>(joined_points.begin() + static_cast<ptrdiff_t>(piece.begin),
                                   joined_points.begin() + static_cast<ptrdiff_t>(piece.end)));
            got.insert(lit.begin(), lit.end());
        }
        EXPECT_EQ(got, expected);
        if (one_way) {
            EXPECT_EQ(joined.size(), 1u);
        }
    }
}

}  // namespace
