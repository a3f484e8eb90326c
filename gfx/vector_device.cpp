// The vector device: the drawing as a PDF, SVG 1.1 or Encapsulated PostScript
// file, made by cairo when the plot is complete.
//
// The device does not read the framebuffer: it is told every line and text as
// drawn (device::line_drawn, text_drawn) and keeps them, in drawing order, as
// paths. A page point is a screen pixel. A line is stroked one point wide
// between the centres of its end pixels with square caps, so that a single
// pixel and the frame's corners look as on the screen; text is the 8 by 8
// glyphs, each row's set bits filled as unit squares merged into runs.
//
// A line that starts (or ends) where an open path of its colour ends, or on
// a neighbouring pixel (as the migrated segments of a horizon do), extends
// that path. Each colour keeps a few paths open, closing the oldest when it
// needs a new one; text and the end of the plot close them all. So lines of
// two representations, or of one at two scales, drawn in turn still make
// long paths. Within one pixel
// column a path's consecutive vertices are cut to the first, the lowest, the
// highest and the last (the M4 aggregation of time-series plots): the strokes
// between the others lie on that column between the lowest and the highest,
// so they light nothing more. A vertex on the straight way between its
// neighbours goes too. The file thus grows with the pixels the plot visits,
// not with the points it is given.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "gfx/font8x8.h"
#include "gfx/image_file.h"

namespace gfx {
namespace {

struct point {
    int x, y;
    bool operator==(const point&) const = default;
};

// Whether a and b are neighbouring pixels, across an edge or a corner. The
// line between them lights just the two, so a path may bridge the gap.
bool next_to(point a, point b) {
    return a.x - b.x >= -1 && a.x - b.x <= 1 && a.y - b.y >= -1 && a.y - b.y <= 1;
}

// Whether b lies on the way from a to c, strictly between them.
bool on_the_way(point a, point b, point c) {
    const int64_t ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    return ux * vy == uy * vx && ux * vx + uy * vy > 0;
}

// One path in the making: the vertices so far, those of the current pixel
// column reduced to four as they come.
class path_builder {
   public:
    void start(point p) {
        vertices.clear();
        column = {p, p, p, p, 0, 0, 0, 0};
        open = true;
    }

    void add(point p) {
        if (p == column.last) return;
        if (p.x != column.first.x) {
            end_column();
            column = {p, p, p, p, 0, 0, 0, 0};
            return;
        }
        column.last = p;
        column.last_at = ++column.count;
        if (p.y < column.low.y) column.low = p, column.low_at = column.count;
        if (p.y > column.high.y) column.high = p, column.high_at = column.count;
    }

    point end() const { return column.last; }

    // The path's vertices; the builder is closed.
    const std::vector<point>& finish() {
        end_column();
        open = false;
        return vertices;
    }

    bool open = false;
    uint64_t opened = 0;  // when it was started, to close paths in that order

   private:
    // The vertices of one column, in their order, without repeats.
    void end_column() {
        struct kept {
            uint64_t at;
            point p;
        } order[4] = {{0, column.first},
                      {column.low_at, column.low},
                      {column.high_at, column.high},
                      {column.last_at, column.last}};
        std::sort(order, order + 4, [](const kept& a, const kept& b) { return a.at < b.at; });
        for (int i = 0; i < 4; ++i) {
            if (i > 0 && order[i].at == order[i - 1].at) continue;
            append(order[i].p);
        }
    }

    void append(point p) {
        const size_t n = vertices.size();
        if (n > 0 && vertices[n - 1] == p) return;
        if (n >= 2 && on_the_way(vertices[n - 2], vertices[n - 1], p)) {
            vertices[n - 1] = p;
            return;
        }
        vertices.push_back(p);
    }

    struct column_run {
        point first, low, high, last;  // x the same for all
        uint64_t low_at, high_at, last_at, count;
    };

    std::vector<point> vertices;
    column_run column{};
};

// Something to draw, in the order drawn: a path (its vertices) or a text (its
// cells, the first at (x, y)).
struct shape {
    bool text;
    uint8_t colour;
    int x, y;
    size_t begin, end;  // in points or in texts
};

// Collects the output of cairo, which is written out once it is whole.
cairo_status_t collect(void* into, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// SOURCE_DATE_EPOCH as a time, when it is set to a number of seconds.
bool source_date(std::tm& when) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0') return false;
    char* end;
    const long long seconds = std::strtoll(epoch, &end, 10);
    const auto t = static_cast<std::time_t>(seconds);
    return *end == '\0' && gmtime_r(&t, &when) != nullptr;
}

void set_colour(cairo_t* cr, uint8_t colour) {
    const uint32_t rgb = palette_rgb[colour & 15];
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                         (rgb & 255) / 255.0);
}

// The set bits of the cells, row by row, as unit squares merged into runs.
void add_text(cairo_t* cr, int x, int y, const char* cells, size_t length) {
    const size_t width = length * 8;
    for (int row = 0; row < 8; ++row) {
        auto bit = [&](size_t column) {
            return (font8x8[static_cast<unsigned char>(cells[column / 8])][row] &
                    (0x80 >> (column % 8))) != 0;
        };
        for (size_t column = 0; column < width;) {
            if (!bit(column)) {
                ++column;
                continue;
            }
            size_t end = column + 1;
            while (end < width && bit(end)) ++end;
            cairo_rectangle(cr, x + static_cast<double>(column), y + row,
                            static_cast<double>(end - column), 1);
            column = end;
        }
    }
}

// Writes all of text to fd and closes it; returns "" or why it failed.
std::string write_and_close(int fd, const std::string& text) {
    std::string reason;
    for (size_t done = 0; done < text.size() && reason.empty();) {
        errno = 0;
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
        } else if (errno != EINTR) {
            reason = std::strerror(errno != 0 ? errno : EIO);
        }
    }
    errno = 0;
    if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno != 0 ? errno : EIO);
    return reason;
}

// Writes text to path; returns "" or why it failed. A new file or a regular
// one is written under a temporary name beside it and renamed, so that no
// half-written file ever has the name. Anything else (a device, a pipe, a
// link) is written in place: renaming would replace it, not write to it.
std::string write_whole(const std::string& path, const std::string& text) {
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = 0;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return std::strerror(errno != 0 ? errno : EIO);
        return write_and_close(fd, text);
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        errno = 0;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return std::strerror(errno != 0 ? errno : EEXIST);
    std::string reason = write_and_close(fd, text);
    errno = 0;
    if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno != 0 ? errno : EIO);
    }
    if (!reason.empty()) ::unlink(temporary.c_str());
    return reason;
}

constexpr int paths_per_colour = 4;

class vector_device final : public device {
   public:
    vector_device(vector_format format, std::string path) : format(format), path(std::move(path)) {}

    bool open(const framebuffer& pixels, std::string& error) override {
        width = pixels.width;
        height = pixels.height;
        error = kept_file_conflict(path);
        return error.empty();
    }

    bool wants_drawing() const override { return true; }

    void line_drawn(int x1, int y1, int x2, int y2, uint8_t colour) override {
        const point a{x1, y1}, b{x2, y2};
        path_builder* const open = paths[colour & 15];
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
        close_path(*oldest, colour & 15);
        oldest->start(a);
        oldest->add(b);
        oldest->opened = ++paths_opened;
    }

    void text_drawn(int x, int y, std::string_view cells, uint8_t colour) override {
        close_all_paths();
        shapes.push_back({true, colour, x, y, texts.size(), texts.size() + cells.size()});
        texts.append(cells);
    }

    bool complete(const framebuffer&, std::string& error) override {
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
        if (reason.empty()) reason = write_whole(path, file);
        if (reason.empty()) return true;
        error = "cannot write the image \"" + path + "\": " + reason;
        return false;
    }

    std::string output_path() const override { return path; }

   private:
    void close_path(path_builder& path, int colour) {
        if (!path.open) return;
        const std::vector<point>& done = path.finish();
        shapes.push_back({false, static_cast<uint8_t>(colour), 0, 0, points.size(),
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

    // The document, into file; returns "" or why cairo failed.
    std::string draw(std::string& file) const {
        cairo_surface_t* surface = make_surface(file);
        std::tm when;
        if (format == vector_format::pdf) {
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "hzplot");
            if (source_date(when)) {
                char date[32];
                std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &when);
                cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date);
            }
        }
        cairo_t* cr = cairo_create(surface);
        set_colour(cr, 0);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (size_t i = 0; i < shapes.size(); ++i) {
            const shape& s = shapes[i];
            set_colour(cr, s.colour);
            if (s.text) {
                add_text(cr, s.x, s.y, texts.data() + s.begin, s.end - s.begin);
                cairo_fill(cr);
            } else if (s.end - s.begin == 1) {
                // A lone pixel: a path of no length has no direction for its caps.
                cairo_rectangle(cr, points[s.begin].x, points[s.begin].y, 1, 1);
                cairo_fill(cr);
            } else {
                // The paths that follow in the same colour are stroked together:
                // one element of the file, not one each.
                for (;; ++i) {
                    const shape& p = shapes[i];
                    cairo_move_to(cr, points[p.begin].x + 0.5, points[p.begin].y + 0.5);
                    for (size_t v = p.begin + 1; v < p.end; ++v) {
                        cairo_line_to(cr, points[v].x + 0.5, points[v].y + 0.5);
                    }
                    if (i + 1 == shapes.size()) break;
                    const shape& next = shapes[i + 1];
                    if (next.text || next.colour != s.colour || next.end - next.begin == 1) break;
                }
                cairo_stroke(cr);
            }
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
    std::string path;
    int width = 0, height = 0;
    // The paths of each colour that may go on; the plot draws one line of a
    // colour at two scales when both depth and time are shown.
    path_builder paths[16][paths_per_colour];
    uint64_t paths_opened = 0;  // paths started so far
    std::vector<shape> shapes;  // what is drawn, in order
    std::vector<point> points;  // the vertices of the closed paths
    std::string texts;          // the cells of the texts
};

}  // namespace

std::unique_ptr<device> make_vector_device(vector_format format, std::string path) {
    return std::make_unique<vector_device>(format, std::move(path));
}

}  // namespace gfx
