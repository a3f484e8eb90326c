// The paper and the horizons' lines of a PDF page, with the migration shifts
// among them, written as page content by our own code on threads, so that
// cairo neither records nor deflates them: it writes the rest of the page,
// which is drawn over them (report/canvas/pdf_join.h puts the two together).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/drawing/figure.h"

// The content in pieces, each deflated and complete in itself (its graphics
// state saved and put back, its clip set), in the order drawn. The paths are
// written as cairo would write them, in its fixed point and with its
// reductions (its three decimals as whole thousandths), but in shorter
// strokes and without those under ink of their colour
// (report/drawing/covered_strokes.h), which readers render faster: the page
// renders as cairo's own did but for antialiased edges where strokes end or
// overlapped.
class pdf_lines {
   public:
    pdf_lines(const figure& f, const page_layout& final_layout);
    ~pdf_lines();
    pdf_lines(const pdf_lines&) = delete;
    pdf_lines& operator=(const pdf_lines&) = delete;

    size_t pieces() const;
    // Deflates the pieces on threads, a batch at a time, and hands each to
    // take in order, so that a page of any size is never held whole. False
    // when memory or zlib failed, or take said false.
    bool deflate_each(const std::function<bool(const std::string& deflated)>& take) const;

   private:
    bool deflate_range(size_t from, size_t to, size_t threads_wanted,
                       std::vector<std::string>& deflated) const;
    struct made;
    std::unique_ptr<made> m;
};
