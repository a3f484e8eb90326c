/*
 * Rounds page coordinates to whole units, packs each into three bytes and appends them to, or cuts
 * them from, a list of blocks.
 */
#include "report/paths/vertex_list.h"

namespace {

// The whole number of vertex_unit nearest v, within 16383 pt either way; 0
// for NaN.
int32_t held_coordinate(double v) {
    // 16383 * 512 = 8388096 stays below 2^23 = 8388608, so every result fits three signed bytes.
    constexpr double range = 16383;
    // Negated so that NaN enters here too, before any cast.
    if (!(v > -range)) return v < 0 ? static_cast<int32_t>(-range / vertex_unit) : 0;
    if (v > range) return static_cast<int32_t>(range / vertex_unit);
    const double units = v / vertex_unit;
    // The cast truncates towards zero: -2.7 becomes -3.2, then -3.
    return static_cast<int32_t>(units >= 0 ? units + 0.5 : units - 0.5);  // the nearest
}

}  // namespace

page_point on_vertex_grid(page_point p) {
    return {held_coordinate(p.x) * vertex_unit, held_coordinate(p.y) * vertex_unit};
}

void vertex_list::push_back(page_point p) {
    if (blocks.empty() || blocks.back().size() > block_mask) {
        blocks.emplace_back();
        blocks.back().reserve(block_mask + 1);
    }
    const auto x = static_cast<uint32_t>(held_coordinate(p.x));
    const auto y = static_cast<uint32_t>(held_coordinate(p.y));
    blocks.back().push_back(
        {{static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x >> 16),
          static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y >> 16)}});
    ++count;
}

void vertex_list::resize(size_t n) {
    if (n >= count) return;
    count = n;
    // Rounds up: 65537 vertices need two blocks, the last cut to one vertex.
    blocks.resize((n + block_mask) >> block_bits);
    if (!blocks.empty()) blocks.back().resize(n - ((blocks.size() - 1) << block_bits));
}
