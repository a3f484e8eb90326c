// The vector device: the drawing as a PDF, SVG 1.1 or Encapsulated PostScript
// file, made by cairo when the plot is complete.
//
// The device does not read the framebuffer: it is told every line and text as
// drawn (device::line_drawn, text_drawn). A page point is a screen pixel. A
// line is stroked one point wide between the centres of its end pixels with
// square caps, so that a single pixel and the frame's corners look as on the
// screen; text is the 8 by 8 glyphs, each row's set bits filled as unit
// squares merged into runs.
//
// The file grows with the pixels the plot visits, not with the points it is
// given:
// - a line that changed no pixel is left out: what it covers shows its
//   colour already;
// - a line that starts or ends where an open path of its colour ends, or on
//   a pixel next to it (as the migrated segments of a horizon do), extends
//   that path; each colour keeps a few paths open, so lines of two
//   representations, or of one at two scales, drawn in turn make long paths;
// - a path's vertices are cut as they come (path_builder), and at the end the
//   paths of a colour are joined where they meet (join_pieces).
//
// Drawing is written in layers, each a text in a new colour and what follows
// it, so that labels lie on top of what was drawn before them. Within a layer
// each colour is one fill and one stroke; where two colours cross, which one
// lies on top may differ from the screen, and nothing else.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "gfx/cairo.h"
#include "gfx/devices/image_file.h"
#include "gfx/devices/vector_paths.h"
#include "gfx/raster/font8x8.h"

namespace gfx {
namespace {

// cairo's functions by their own names, as loaded (gfx/cairo.h).
#define HZ_CAIRO_NAME(name) using cairo_calls::name;
HZ_CAIRO_FUNCTIONS(HZ_CAIRO_NAME)
#undef HZ_CAIRO_NAME

// Something to draw, in the order drawn: a path (its vertices) or a text (its
// cells, the first at (x, y)).
struct shape {
    bool text;
    uint8_t colour;
    uint32_t layer;  // see vector_device::layer
    int x, y;
    size_t begin, end;  // in points or in texts
};

// Collects the output of cairo, which is written out once it is whole.
cairo_status_t collect(void* into, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The time the drawing is dated by, when it is not the clock.
bool source_date(std::tm& when) {
    if (stamp_epoch < 0) return false;
    const auto t = static_cast<std::time_t>(stamp_epoch);
    return gmtime_r(&t, &when) != nullptr;
}

void set_colour(cairo_t* cr, uint8_t colour) {
    const uint32_t rgb = palette_rgb[colour & 15];
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                         (rgb & 255) / 255.0);
}

// The pixels of one colour that are filled, not stroked: the set bits of
// text cells and lone pixels, gathered over one colour of a layer and
// then filled as runs along each row, so that overlapping labels
// cost no more than one.
class fill_mask {
   public:
    fill_mask(int width, int height) : width(width), height(height) {}

    void set(int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        if (bits.empty()) bits.assign(static_cast<size_t>(width) * height, 0);
        bits[static_cast<size_t>(y) * width + x] = 1;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        any = true;
    }

    void add_text(int x, int y, const char* cells, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            const uint8_t* glyph = font8x8[static_cast<unsigned char>(cells[i])];
            const int left = x + 8 * static_cast<int>(i);
            for (int row = 0; row < 8; ++row) {
                for (unsigned bits = glyph[row]; bits != 0; bits &= bits - 1) {
                    set(left + 7 - std::countr_zero(bits), y + row);  // 0x80 is column 0
                }
            }
        }
    }

    // Adds the runs to cr's path and clears them; false when there are none.
    // A run with the same run below it (the stem of a glyph, a solid band)
    // goes on down as one rectangle.
    bool add_runs(cairo_t* cr) {
        if (!any) return false;
        for (int y = top; y <= bottom; ++y) {
            uint8_t* row = &bits[static_cast<size_t>(y) * width];
            for (int x = 0; x < width;) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < width && row[end] != 0) row[end++] = 0;
                int rows = 1;
                while (y + rows <= bottom && clear_run(y + rows, x, end)) ++rows;
                cairo_rectangle(cr, x, y, end - x, rows);
                x = end;
            }
        }
        top = height;
        bottom = -1;
        any = false;
        return true;
    }

   private:
    // Whether row y has a run from x to end exactly; if so, it is cleared.
    bool clear_run(int y, int x, int end) {
        uint8_t* row = &bits[static_cast<size_t>(y) * width];
        if (x > 0 && row[x - 1] != 0) return false;
        if (end < width && row[end] != 0) return false;
        for (int i = x; i < end; ++i) {
            if (row[i] == 0) return false;
        }
        std::fill(row + x, row + end, 0);
        return true;
    }

    int width, height;
    std::vector<uint8_t> bits;
    int top = height, bottom = -1;
    bool any = false;
};

constexpr int paths_per_colour = 16;

class vector_device final : public device {
   public:
    vector_device(vector_format format, std::string path)
        : format(format), path(path), image(std::move(path)) {}

    result open(const framebuffer& pixels) override {
        width = pixels.width;
        height = pixels.height;
        if (std::string conflict = protected_file_conflict(path); !conflict.empty())
            return failure(std::move(conflict));
        if (result loaded = load_cairo(); !loaded.ok())
            return failure("cannot write \"" + path + "\": " + loaded.message);
        return image.open();
    }

    bool wants_drawing() const override { return true; }

    void line_drawn(int x1, int y1, int x2, int y2, uint8_t colour, bool changes) override {
        // A line that changed no pixel adds nothing to the picture: the
        // pixels it covers show its colour already, from what lies on top.
        if (!changes) return;
        const uint8_t c = colour & 15;
        const point a{x1, y1}, b{x2, y2};
        layer_colours |= 1u << c;
        path_builder* const open = paths[c];
        for (int i = 0; i < paths_per_colour; ++i) {
            if (open[i].open && open[i].end() == a) return open[i].add(b);
            if (open[i].open && open[i].end() == b) return open[i].add(a);
        }
        for (int i = 0; i < paths_per_colour; ++i) {
            if (open[i].open && next_to(open[i].end(), a)) return open[i].add(a), open[i].add(b);
            if (open[i].open && next_to(open[i].end(), b)) return open[i].add(b), open[i].add(a);
        }
        path_builder* oldest = &open[0];
        for (int i = 1; i < paths_per_colour; ++i) {
            if (oldest->open && (!open[i].open || open[i].opened < oldest->opened))
                oldest = &open[i];
        }
        close_path(*oldest, c);
        oldest->start(a);
        oldest->add(b);
        oldest->opened = ++paths_opened;
    }

    void text_drawn(int x, int y, std::string_view cells, uint8_t colour) override {
        const uint8_t c = colour & 15;
        if ((layer_colours & ~(1u << c)) != 0) {
            // Drawn over other colours: what comes before is written first.
            close_all_paths();
            ++layer;
            layer_colours = 0;
        }
        layer_colours |= 1u << c;
        shapes.push_back({true, c, layer, x, y, texts.size(), texts.size() + cells.size()});
        texts.append(cells);
    }

    result complete(const framebuffer&) override {
        close_all_paths();
        std::string reason;
        std::string file;
        {
            // cairo runs with the floating-point state of its own; the
            // program's flags are put back as they were.
            std::fenv_t saved;
            std::feholdexcept(&saved);
            reason = draw(file);
            std::fesetenv(&saved);
        }
        if (!reason.empty()) {
            image.discard();
            return failure("cannot write the image \"" + path + "\": " + reason);
        }
        return image.commit([&file](FILE* to) -> std::string {
            errno = 0;
            if (std::fwrite(file.data(), 1, file.size(), to) == file.size()) return {};
            return std::strerror(errno != 0 ? errno : EIO);
        });
    }

    std::string output_path() const override { return path; }

   private:
    void close_path(path_builder& path, int colour) {
        if (!path.open) return;
        const std::vector<point>& done = path.finish();
        shapes.push_back({false, static_cast<uint8_t>(colour), layer, 0, 0, points.size(),
                          points.size() + done.size()});
        points.insert(points.end(), done.begin(), done.end());
    }

    // Closes the open paths in the order they were opened.
    void close_all_paths() {
        for (;;) {
            path_builder* oldest = nullptr;
            int oldest_colour = 0;
            for (int c = 0; c < 16; ++c) {
                for (path_builder& path : paths[c]) {
                    if (path.open && (oldest == nullptr || path.opened < oldest->opened)) {
                        oldest = &path;
                        oldest_colour = c;
                    }
                }
            }
            if (oldest == nullptr) return;
            close_path(*oldest, oldest_colour);
        }
    }

    cairo_surface_t* make_surface(std::string& file) const {
        switch (format) {
            case vector_format::pdf:
                return cairo_pdf_surface_create_for_stream(collect, &file, width, height);
            case vector_format::svg: {
                cairo_surface_t* surface =
                    cairo_svg_surface_create_for_stream(collect, &file, width, height);
                cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
                return surface;
            }
            case vector_format::eps: {
                cairo_surface_t* surface =
                    cairo_ps_surface_create_for_stream(collect, &file, width, height);
                cairo_ps_surface_set_eps(surface, 1);
                return surface;
            }
        }
        return nullptr;
    }

    // The buffers that drawing one colour of a layer reuses from the last.
    struct colour_work {
        fill_mask fills;
        std::vector<piece> pieces, joined;
        std::vector<point> joined_points;
    };

    // The document, into file; returns "" or why cairo failed.
    std::string draw(std::string& file) const {
        cairo_surface_t* surface = make_surface(file);
        if (format == vector_format::pdf) set_pdf_metadata(surface);
        cairo_t* cr = cairo_create(surface);
        start_page(cr);
        // Within a layer, everything of one colour is written together: its
        // fills, then its strokes, the colours in the order they came.
        colour_work work{fill_mask(width, height), {}, {}, {}};
        for (size_t i = 0; i < shapes.size();) {
            size_t end = i;
            uint32_t colours_done = 0;
            while (end < shapes.size() && shapes[end].layer == shapes[i].layer) ++end;
            for (size_t first = i; first < end; ++first) {
                const uint8_t colour = shapes[first].colour;
                if ((colours_done & (1u << colour)) != 0) continue;
                colours_done |= 1u << colour;
                draw_colour(cr, colour, first, end, work);
            }
            i = end;
        }
        cairo_show_page(cr);
        cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
        if (format == vector_format::eps) date_eps(file);
        return {};
    }

    static void set_pdf_metadata(cairo_surface_t* surface) {
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "hzplot");
        std::tm when;
        if (source_date(when)) {
            char date[32];
            std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &when);
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date);
        }
    }

    // The page in colour 0, and the pen every stroke is drawn with.
    static void start_page(cairo_t* cr) {
        set_colour(cr, 0);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        // Right-angled turns are square, as the pixels of a corner are;
        // sharper ones bevelled, where a mitre would reach beyond the
        // pixels. Mitres also cost cairo the least when it works out what
        // a stroke covers: on bench/vector.sh's plot its PDF writing takes
        // 0.37 s with them, 0.47 s with round joins.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 1.5);
    }

    // The shapes of colour among shapes[first, end) of one layer: the texts
    // and lone pixels as one fill, then the joined paths as one stroke.
    void draw_colour(cairo_t* cr, uint8_t colour, size_t first, size_t end,
                     colour_work& work) const {
        set_colour(cr, colour);
        work.pieces.clear();
        for (size_t k = first; k < end; ++k) {
            const shape& s = shapes[k];
            if (s.colour != colour) continue;
            if (s.text) {
                work.fills.add_text(s.x, s.y, texts.data() + s.begin, s.end - s.begin);
            } else {
                work.pieces.push_back({s.begin, s.end});
            }
        }
        work.joined.clear();
        work.joined_points.clear();
        join_pieces(points, work.pieces, work.joined, work.joined_points);
        for (const piece& p : work.joined) {
            // A path of no length has no direction for its caps.
            if (p.end - p.begin == 1)
                work.fills.set(work.joined_points[p.begin].x, work.joined_points[p.begin].y);
        }
        if (work.fills.add_runs(cr)) cairo_fill(cr);
        bool stroked = false;
        for (const piece& p : work.joined) {
            const point* v = &work.joined_points[p.begin];
            if (p.end - p.begin == 1) continue;
            cairo_move_to(cr, v[0].x + 0.5, v[0].y + 0.5);
            for (size_t k = 1; k < p.end - p.begin; ++k) {
                cairo_line_to(cr, v[k].x + 0.5, v[k].y + 0.5);
            }
            stroked = true;
        }
        if (stroked) cairo_stroke(cr);
    }

    // cairo dates an EPS file by the clock; under SOURCE_DATE_EPOCH the date
    // is that instead, and the same drawing gives the same bytes.
    static void date_eps(std::string& file) {
        std::tm when;
        if (!source_date(when)) return;
        const std::string key = "\n%%CreationDate: ";
        const size_t at = file.find(key);
        if (at == std::string::npos) return;
        const size_t line_end = file.find('\n', at + key.size());
        if (line_end == std::string::npos) return;
        char date[40];
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &when);
        file.replace(at + key.size(), line_end - at - key.size(), date);
    }

    vector_format format;
    std::string path;  // where complete writes the file
    image_file image;  // on its way there
    int width = 0, height = 0;
    // The paths of each colour that may go on; the plot draws one line of a
    // colour at two scales when both depth and time are shown.
    path_builder paths[16][paths_per_colour];
    uint64_t paths_opened = 0;  // paths started so far
    // Drawing is written in layers: a text in a colour other than those
    // drawn since the last layer began starts the next, to lie on top.
    uint32_t layer = 0;
    uint32_t layer_colours = 0;  // the colours drawn in this layer, bit by bit
    std::vector<shape> shapes;   // what is drawn, in order
    std::vector<point> points;   // the vertices of the closed paths
    std::string texts;           // the cells of the texts
};

}  // namespace

std::unique_ptr<device> make_vector_device(vector_format format, std::string path) {
    return std::make_unique<vector_device>(format, std::move(path));
}

}  // namespace gfx
