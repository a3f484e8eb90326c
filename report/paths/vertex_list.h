// The vertices of paths as they are held: each coordinate a 24-bit whole
// number of vertex_unit pt, which spans any page (at most 14400 pt) with a
// rounding of at most 0.001 pt, in blocks of a fixed size, so that a list of
// millions is never copied whole to grow. Six bytes a vertex where two
// doubles take sixteen, and no copy beside it while it grows: at 20 000 000
// points the mixed kind's -t -u took 381 MiB with doubles, and its -u -m
// 136 MiB with 32-bit numbers of 2^-16 pt, 119 MiB so (bench/report_memory.sh).
// The simplifier's tolerance less this rounding keeps 2.4% more of the mixed
// kind's vertices than the finer grid does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct page_point {
    double x, y;
};

constexpr double vertex_unit = 1.0 / 512;

// p as a vertex holds it: on the grid of vertex_unit, within the range.
page_point on_vertex_grid(page_point p);

class vertex_list {
   public:
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    page_point operator[](size_t i) const {
        const held& h = blocks[i >> block_bits][i & block_mask];
        return {h.x() * vertex_unit, h.y() * vertex_unit};
    }
    page_point front() const { return (*this)[0]; }
    page_point back() const { return (*this)[count - 1]; }

    // Appends p, taken to the grid.
    void push_back(page_point p);
    // Copies the vertex at from over the one at to.
    void copy(size_t from, size_t to) { at(to) = at(from); }
    // Keeps the first n, n at most the size.
    void resize(size_t n);
    void clear() { resize(0); }

   private:
    // x and y, each in three bytes, lowest first, in two's complement.
    struct held {
        uint8_t bytes[6];
        static int32_t from(const uint8_t* b) {
            const int32_t v = b[0] | b[1] << 8 | b[2] << 16;
            return (v ^ 0x800000) - 0x800000;
        }
        int32_t x() const { return from(bytes); }
        int32_t y() const { return from(bytes + 3); }
    };
    static constexpr unsigned block_bits = 16;
    static constexpr size_t block_mask = (size_t{1} << block_bits) - 1;
    held& at(size_t i) { return blocks[i >> block_bits][i & block_mask]; }

    std::vector<std::vector<held>> blocks;  // all full but the last
    size_t count = 0;
};
