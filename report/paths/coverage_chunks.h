// Items (paths, strokes) left out where their ink lies wholly under the ink
// of those kept before them: the cells of a chunk of items are worked out on
// threads, a part at a time, and then looked up and marked in order, so that
// what is left out does not depend on the threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <new>
#include <thread>
#include <vector>

#include "report/paths/coverage.h"

// What an item's cells are, by its place in its chunk.
struct item_cells {
    size_t touched = 0, inside = 0, end = 0;  // where its runs begin and end in its part's
    bool looked_up = false;                   // its ink all within the grid
    bool covered = false;                     // already by the items of the chunks before
};

// A part of a chunk, worked out by one thread into runs of its own.
struct cells_part {
    size_t first = 0, last = 0;  // items
    std::vector<cell_run> runs;
};

// The cells of the items of one chunk, from first, worked out against grid:
// points_of(i, take) calls take(points, count) for each polyline of item i;
// the cells of width touch_width around them are looked up, those within
// inside_radius of them marked.
template <typename points_source>
class chunk_cells {
   public:
    chunk_cells(const coverage_grid& grid, const points_source& points_of, double touch_width,
                double inside_radius)
        : grid(grid),
          points_of(points_of),
          touch_width(touch_width),
          inside_radius(inside_radius) {}

    // Works out the items from first to last, in parts shared by threads
    // (the calling one among them); false where memory could not be had.
    bool work_out(size_t from, size_t to, size_t parts_wanted, size_t threads_wanted) {
        first = from;
        const size_t count = to - from;
        const size_t part_items = std::max<size_t>(1, (count + parts_wanted - 1) / parts_wanted);
        try {
            cells.assign(count, {});
            parts.resize((count + part_items - 1) / part_items);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            parts[p].first = from + p * part_items;
            parts[p].last = std::min(to, parts[p].first + part_items);
        }
        next = 0;
        failed = false;
        std::vector<std::thread> threads;
        try {
            while (threads.size() + 1 < std::min(threads_wanted, parts.size()))
                threads.emplace_back([this] { take_parts(); });
        } catch (...) {
            // Fewer threads, then.
        }
        take_parts();
        for (std::thread& t : threads) t.join();
        return !failed;
    }

    // In order: each item is looked up in the ink of those kept before it,
    // and its own ink marked if it is kept; left_out(i) is told of the others.
    template <typename left_out_call>
    void mark_in_order(coverage_grid& marked, const left_out_call& left_out) const {
        for (const cells_part& part : parts) {
            for (size_t i = part.first; i < part.last; ++i) {
                const item_cells& c = cells[i - first];
                const cell_run* runs = part.runs.data();
                if (c.covered ||
                    (c.looked_up && marked.all_set(runs + c.touched, c.inside - c.touched))) {
                    left_out(i);
                    continue;
                }
                marked.set(runs + c.inside, c.end - c.inside);
            }
        }
    }

   private:
    void work_out_part(cells_part& part) {
        part.runs.clear();
        for (size_t i = part.first; i < part.last; ++i) {
            item_cells& c = cells[i - first];
            c = {};
            c.touched = part.runs.size();
            c.looked_up = true;
            points_of(i, [&](const page_point* p, size_t n) {
                if (c.looked_up && !grid.touched(p, n, touch_width, part.runs)) c.looked_up = false;
            });
            if (!c.looked_up) part.runs.resize(c.touched);
            c.inside = part.runs.size();
            // Ink only grows: an item under the ink of the chunks before is
            // under it at its turn too, and that is found here, on the
            // threads, where nothing marks the grid meanwhile.
            if (c.looked_up && grid.all_set(part.runs.data() + c.touched, c.inside - c.touched)) {
                c.covered = true;
                c.end = c.inside;
                continue;
            }
            points_of(i, [&](const page_point* p, size_t n) {
                grid.inside(p, n, inside_radius, part.runs);
            });
            c.end = part.runs.size();
        }
    }

    // On each thread, where nothing may throw: memory a part could not get
    // is said in failed, and the parts left are not taken.
    void take_parts() {
        std::fenv_t saved;
        std::feholdexcept(&saved);
        try {
            for (size_t i; !failed && (i = next.fetch_add(1)) < parts.size();)
                work_out_part(parts[i]);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        std::fesetenv(&saved);
    }

    const coverage_grid& grid;
    const points_source& points_of;
    double touch_width, inside_radius;
    size_t first = 0;
    std::vector<item_cells> cells;
    std::vector<cells_part> parts;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
};
