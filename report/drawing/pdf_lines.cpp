#include "report/drawing/pdf_lines.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <thread>

#include "core/processors.h"
#include "report/drawing/covered_strokes.h"
#include "report/drawing/panel_map.h"

namespace {

// A path longer than short_path vertices is stroked in pieces of
// stroke_vertices: poppler renders a stroke in time that grows with the
// area it spans. In bench/report_ratios.sh's render column (pdftoppm -r 100
// against matplotlib's time, medians of 16 paired runs) the smooth
// horizons (plain) take 0.73, 0.71 and 0.67 (-t, -u, -t -u) in strokes of 50
// vertices, 0.66, 0.64 and 0.65 in strokes of 20; the jagged ones (mixed),
// whose time goes to their many vertices, gain 2 to 4 %, and took twice
// as long in whole strokes as in strokes of 50. The pieces' round caps meet
// where the path is cut, as its round join did; only the antialiased edges
// there differ (under 0.1 % of the pixels at 100 dpi). Shorter paths go
// together, as draw.cpp strokes them through cairo, up to stroke_paths, or
// stroke_gathered vertices: where strokes of one colour overlap, their
// antialiased edges differ from one stroke's.
constexpr size_t stroke_vertices = 20;
constexpr size_t short_path = 50;
constexpr size_t stroke_paths = 1024;
constexpr size_t stroke_gathered = 4096;

// The vertices a piece holds at least, unless it is the last of its lines:
// some 0.5 MB of content, which one thread writes and deflates in some
// 10 ms.
constexpr size_t piece_vertices = size_t{1} << 15;

// What one piece of content draws.
struct piece {
    enum { paper, paths, shifts } kind = paper;
    const path_store* store = nullptr;
    std::vector<stroke> strokes;
    panel_map map;
    const panel* clip = nullptr;  // of the final layout
    uint32_t colour = 0;
    double width = 0;
};

// A number as cairo writes its settings: six decimals, without trailing
// zeros.
void put_decimal(std::string& out, double v) {
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    out.append(text, end);
}

// cairo's fixed point: 1/256 pt, rounded to the nearest, ties to even. Far
// off the page (a million pt) is as far as anything is drawn.
int64_t fixed(double v) {
    return static_cast<int64_t>(std::nearbyint(std::clamp(v, -1e6, 1e6) * 256));
}

// A fixed-point coordinate in thousandths of a point, as cairo writes it:
// rounded half to even.
int64_t thousandths(int64_t f) {
    const uint64_t k = f < 0 ? -static_cast<uint64_t>(f) : static_cast<uint64_t>(f);
    uint64_t t = k * 125 / 32;  // k / 256 * 1000
    const uint64_t rest = k * 125 % 32;
    if (rest > 16 || (rest == 16 && t % 2 == 1)) ++t;
    return f < 0 ? -static_cast<int64_t>(t) : static_cast<int64_t>(t);
}

// A fixed-point coordinate as cairo writes it: three decimals without
// trailing zeros.
void put_fixed(std::string& out, int64_t f) {
    const int64_t t = thousandths(f);
    if (t < 0) out += '-';
    const uint64_t k = t < 0 ? -static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, k / 1000).ptr);
    unsigned decimals = k % 1000;
    if (decimals == 0) return;
    char digits[4] = {static_cast<char>('0' + decimals / 100),
                      static_cast<char>('0' + decimals / 10 % 10),
                      static_cast<char>('0' + decimals % 10), 0};
    size_t n = 3;
    while (digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, n);
}

// The paths' coordinates are cairo's three decimals written as whole
// thousandths of a point, the same numbers, which poppler reads faster:
// bench/report_ratios.sh's mixed file (-t -u, PDF) renders in 4 % less time
// (the median of 16 paired runs of pdftoppm -r 100: 1.36 times
// matplotlib's time against 1.39), to the same pixels at 100 and 300 dpi.
constexpr const char* thousandths_space = "0.001 0 0 0.001 0 0 cm\n";

// A path written as cairo keeps it in fixed point: a segment back onto the
// point before (but for the first, a dot) left out, and a segment on in the
// direction of the one before taking its place.
struct path_writer {
    std::string& out;
    int64_t px = 0, py = 0;  // where the last segment starts
    int64_t cx = 0, cy = 0;  // the current point
    bool line_open = false;  // a segment to the current point not yet written

    void put(int64_t x, int64_t y, const char* op) {
        char text[24];
        out.append(text, std::to_chars(text, text + sizeof text, thousandths(x)).ptr);
        out += ' ';
        out.append(text, std::to_chars(text, text + sizeof text, thousandths(y)).ptr);
        out += op;
    }
    void flush() {
        if (line_open) put(cx, cy, " l\n");
        line_open = false;
    }
    void move(page_point p) {
        flush();
        cx = fixed(p.x), cy = fixed(p.y);
        put(cx, cy, " m\n");
    }
    void line(page_point p) {
        const int64_t x = fixed(p.x), y = fixed(p.y);
        if (line_open) {
            if (x == cx && y == cy) return;
            const int64_t ax = cx - px, ay = cy - py, bx = x - cx, by = y - cy;
            const bool onward = ay * bx == by * ax && ax * bx + ay * by >= 0;
            if (!((ax == 0 && ay == 0) || onward)) {
                put(cx, cy, " l\n");
                px = cx, py = cy;
            }
        } else {
            px = cx, py = cy;
        }
        cx = x, cy = y;
        line_open = true;
    }
};

void put_colour(std::string& out, uint32_t rgb, const char* op) {
    for (const int shift : {16, 8, 0}) {
        put_decimal(out, ((rgb >> shift) & 255) / 255.0);
        out += ' ';
    }
    out += op;
}

void put_strokes(std::string& out, const piece& p) {
    path_writer w{out};
    const vertex_list& v = p.store->vertices();
    const std::vector<size_t>& starts = p.store->starts();
    const auto path_end = [&](size_t i) {
        return i + 1 < starts.size() ? starts[i + 1] : v.size();
    };
    for (const stroke& s : p.strokes) {
        // The path the stroke starts in, and then the one it is in.
        const auto after = std::upper_bound(starts.begin(), starts.end(), s.first);
        size_t i = static_cast<size_t>(after - starts.begin()) - 1;
        for (size_t k = s.first; k <= s.last; ++k) {
            if (k != s.first && i + 1 < starts.size() && k == starts[i + 1]) ++i;
            if (k == s.first || k == starts[i]) {
                w.move(p.map(v[k]));
                // A path of one point is drawn as a dot by the round caps.
                if (path_end(i) - starts[i] == 1) w.line(p.map(v[k]));
            } else {
                w.line(p.map(v[k]));
            }
        }
        w.flush();
        out += "S\n";
    }
}

std::string content(const figure& f, const page_layout& l, const piece& p) {
    std::string out = "q\n1 0 0 -1 0 ";
    put_decimal(out, f.layout.height);
    out += " cm\n";
    if (p.kind == piece::paper) {
        put_colour(out, l.paper, "rg\n0 0 ");
        put_decimal(out, std::ceil(f.layout.width));
        out += ' ';
        put_decimal(out, std::ceil(f.layout.height));
        out += " re f\nQ\n";
        return out;
    }
    for (const double v : {p.clip->x, p.clip->y, p.clip->width, p.clip->height}) {
        put_fixed(out, fixed(v));
        out += ' ';
    }
    out += "re W n\n";
    put_colour(out, p.colour, "RG\n");
    out += thousandths_space;
    put_decimal(out, p.width * 1000);
    out += " w\n1 J\n1 j\n";
    if (p.kind == piece::shifts) {
        path_writer w{out};
        for (const connector& s : f.shifts) {
            w.move(p.map(s.from));
            w.line(p.map(s.to));
        }
        w.flush();
        out += "S\n";
    } else {
        put_strokes(out, p);
    }
    out += "Q\n";
    return out;
}

// The strokes of the paths: whole paths together, a path longer than
// stroke_vertices cut into strokes that meet at their ends.
std::vector<stroke> strokes_of(const path_store& paths) {
    const std::vector<size_t>& starts = paths.starts();
    std::vector<stroke> strokes;
    size_t vertices = 0, count = 0;  // of the stroke being gathered
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t first = starts[i];
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : paths.vertices().size();
        if (end - first > short_path) {
            vertices = count = 0;
            for (size_t k = first;;) {
                const size_t last = std::min(k + stroke_vertices - 1, end - 1);
                strokes.push_back({k, last});
                if (last == end - 1) break;
                k = last;
            }
            continue;
        }
        if (count == 0) {
            strokes.push_back({first, end - 1});
        } else {
            strokes.back().last = end - 1;
        }
        vertices += end - first;
        if (++count == stroke_paths || vertices >= stroke_gathered) vertices = count = 0;
    }
    return strokes;
}

// The pieces of a representation's lines in a panel, each of whole strokes.
void add_lines(std::vector<piece>& pieces, const figure& f, const page_layout& l,
               representation which, uint32_t colour, const panel_map& m, const panel& clip) {
    for (int store = 0; store < horizon_colours; ++store) {
        const path_store& paths = paths_of(f, which, store);
        piece p;
        p.kind = piece::paths;
        p.store = &paths;
        p.map = m;
        p.clip = &clip;
        p.colour = l.by_horizon ? l.horizon[store] : colour;
        p.width = f.settings.line_width;
        std::vector<stroke> strokes = strokes_of(paths);
        // Migrated paths under ink are left out as they come.
        if (which != representation::migrated && f.settings.leave_out_covered)
            leave_out_covered_strokes(strokes, paths, m, clip, p.width);
        size_t vertices = 0;
        for (const stroke& s : strokes) {
            p.strokes.push_back(s);
            vertices += s.last - s.first + 1;
            if (vertices >= piece_vertices) {
                pieces.push_back(std::move(p));
                p.strokes.clear();
                vertices = 0;
            }
        }
        if (!p.strokes.empty()) pieces.push_back(std::move(p));
    }
}

std::vector<piece> pieces_of(const figure& f, const page_layout& l) {
    std::vector<piece> pieces{piece{}};
    if (l.time.shown) {
        add_lines(pieces, f, l, representation::time, l.time_colour,
                  map_between(f.layout.time, l.time), l.time);
    }
    if (l.depth.shown) {
        const panel_map m = map_between(f.layout.depth, l.depth);
        if (!f.shifts.empty())
            pieces.push_back(
                {piece::shifts, nullptr, {}, m, &l.depth, l.shift_colour, shift_width});
        add_lines(pieces, f, l, representation::unmigrated, l.unmigrated_colour, m, l.depth);
        add_lines(pieces, f, l, representation::migrated, l.migrated_colour, m, l.depth);
    }
    return pieces;
}

// zlib's level 4 deflates the lines of bench/report_ratios.sh's mixed file
// (-t -u, 18 MB of content) to 6.4 MB in a quarter of the time that its
// default level, cairo's, takes to make 6.0 MB of them.
constexpr int deflate_level = 4;

bool deflate_into(const std::string& text, std::string& out) {
    uLongf length = compressBound(text.size());
    out.resize(length);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                  reinterpret_cast<const Bytef*>(text.data()), text.size(),
                  deflate_level) != Z_OK) {
        return false;
    }
    out.resize(length);
    out.shrink_to_fit();
    return true;
}

}  // namespace

struct pdf_lines::made {
    const figure& f;
    const page_layout& l;
    std::vector<piece> pieces;
};

pdf_lines::pdf_lines(const figure& f, const page_layout& final_layout)
    : m(std::make_unique<made>(made{f, final_layout, pieces_of(f, final_layout)})) {}

pdf_lines::~pdf_lines() = default;

size_t pdf_lines::pieces() const { return m->pieces.size(); }

// A batch of pieces a few times the threads, so that the threads share the
// work well and what is held deflated stays a few megabytes.
bool pdf_lines::deflate_each(const std::function<bool(const std::string&)>& take) const {
    const size_t threads_wanted = std::min<size_t>(usable_processors(), m->pieces.size());
    const size_t batch = std::max<size_t>(1, 4 * threads_wanted);
    std::vector<std::string> deflated(batch);
    for (size_t from = 0; from < m->pieces.size(); from += batch) {
        const size_t to = std::min(from + batch, m->pieces.size());
        if (!deflate_range(from, to, threads_wanted, deflated)) return false;
        for (size_t i = from; i < to; ++i) {
            if (!take(deflated[i - from])) return false;
            std::string().swap(deflated[i - from]);
        }
    }
    return true;
}

bool pdf_lines::deflate_range(size_t from, size_t to, size_t threads_wanted,
                              std::vector<std::string>& deflated) const {
    std::atomic<size_t> next{from};
    std::atomic<bool> failed{false};
    // On each thread, where nothing may throw: a failure is said in failed,
    // and the pieces left are not taken.
    const auto work = [&] {
        std::fenv_t saved;
        std::feholdexcept(&saved);
        try {
            for (size_t i; !failed && (i = next.fetch_add(1)) < to;) {
                if (!deflate_into(content(m->f, m->l, m->pieces[i]), deflated[i - from]))
                    failed = true;
            }
        } catch (...) {
            failed = true;
        }
        std::fesetenv(&saved);
    };
    std::vector<std::thread> threads;
    const size_t wanted = std::min(threads_wanted, to - from);
    try {
        while (threads.size() + 1 < wanted) threads.emplace_back(work);
    } catch (...) {
        // Fewer threads, then.
    }
    work();
    for (std::thread& t : threads) t.join();
    return !failed;
}
