/*
 * Builds each csv or gmt line in a buffer on the stack and passes it whole to a sink, so that one
 * template, rows, serves both the listing file and a listing_text kept in memory. The two
 * listing_rows overloads differ only in the sink they hand over. The format comes from
 * listing_format_now, the ends to list from the row_line, and in gmt the mig, unmig and tim
 * switches decide whether segments may share a header.
 */
#include "listing/rows.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/run_reset.h"
#include "core/run_state.h"

listing_format listing_format_now = listing_format::classic;
RUN_VARIABLE(listing_format_now)

namespace {

const char* name_of(representation which) {
    switch (which) {
        case representation::time:
            return "time";
        case representation::unmigrated:
            return "depth";
        case representation::migrated:
            return "migrated";
    }
    return "";
}

// A line being built, bounded by listing_longest_line.
struct line_text {
    char bytes[listing_longest_line];
    size_t size = 0;
    void add(std::string_view text) {
        // One byte of the buffer is never filled, so size stays at 1023 or less and this
        // subtraction cannot wrap; text beyond the room left is cut.
        const size_t n = std::min(text.size(), sizeof bytes - 1 - size);
        if (n == 0) return;  // an empty view may hold no pointer at all
        std::memcpy(bytes + size, text.data(), n);
        size += n;
    }
    void add(char c) {
        if (size < sizeof bytes - 1) bytes[size++] = c;
    }
    void add_number(double value) {
        // to_chars ignores the locale, so the decimal sign is a point whatever the caller has set.
        // Where the number does not fit, size stays put and the next add overwrites what was left
        // there.
        const auto [end, ec] = std::to_chars(bytes + size, bytes + sizeof bytes - 1, value);
        if (ec == std::errc{}) size = static_cast<size_t>(end - bytes);
    }
    void add_integer(int64_t value) {
        const auto [end, ec] = std::to_chars(bytes + size, bytes + sizeof bytes - 1, value);
        if (ec == std::errc{}) size = static_cast<size_t>(end - bytes);
    }
};

// A csv field quoted where it holds a comma, a quote or an edge blank.
void add_csv_field(line_text& line, std::string_view field) {
    const bool quote = field.find_first_of(",\"") != std::string_view::npos ||
                       (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quote) return line.add(field);
    line.add('"');
    for (char c : field) {
        // A quote inside the field is doubled: 5" sand becomes "5"" sand".
        if (c == '"') line.add('"');
        line.add(c);
    }
    line.add('"');
}

// The fields stand in the order of the header line in listing_rows_header; change both together.
// Horizon 2 named Top, at depth 0.25 under x 1.5, gives 2,Top,depth,1.5,0.25,start.
template <typename sink>
void csv_row(const sink& to, representation which, double x, double v, bool start,
             row_horizon horizon) {
    line_text line;
    line.add_integer(horizon.number);
    line.add(',');
    add_csv_field(line, horizon.name);
    line.add(',');
    line.add(name_of(which));
    line.add(',');
    line.add_number(x);
    line.add(',');
    line.add_number(v);
    line.add(start ? ",start\n" : ",end\n");
    to(line.bytes, line.size);
}

template <typename sink>
void gmt_header(const sink& to, representation which, row_horizon horizon) {
    line_text line;
    line.add("> -Z");
    line.add_integer(horizon.number);
    if (!horizon.name.empty()) {
        line.add(' ');
        line.add(horizon.name);
    }
    // Two representations take turns segment by segment: each header says whose.
    if (mig + unmig + tim > 1) {
        line.add(" (");
        line.add(name_of(which));
        line.add(')');
    }
    line.add('\n');
    to(line.bytes, line.size);
}

template <typename sink>
void gmt_point(const sink& to, double x, double v) {
    line_text line;
    line.add_number(x);
    line.add('\t');
    line.add_number(v);
    line.add('\n');
    to(line.bytes, line.size);
}

// Segments must come in the order of their line, since one that continues leaves its start to the
// call before. Three picks make a call with starts and one with continues: in csv the rows are
// marked start, end, end.
template <typename sink>
void rows(const sink& to, representation which, double xs, double vs, double xe, double ve,
          row_line line, row_horizon horizon) {
    if (listing_format_now == listing_format::csv) {
        if (line != row_line::continues) csv_row(to, which, xs, vs, true, horizon);
        if (line != row_line::lone) csv_row(to, which, xe, ve, false, horizon);
    } else if (listing_format_now == listing_format::gmt) {
        // With two representations the lines of each are interleaved with the
        // other's: every segment is a line of its own.
        if (line != row_line::continues || mig + unmig + tim > 1) {
            gmt_header(to, which, horizon);
            gmt_point(to, xs, vs);
            // The second point of a lone segment is no point of its own, so it is not listed.
            if (line == row_line::lone) return;
        }
        gmt_point(to, xe, ve);
    }
}

}  // namespace

void listing_rows_header() {
    if (listing_format_now != listing_format::csv) return;
    const char header[] = "horizon,name,representation,x,value,end\n";
    // The array's size counts the terminating zero, which must not reach the listing.
    listing_line(header, sizeof header - 1);
}

void listing_rows(representation which, double xs, double vs, double xe, double ve, row_line line,
                  row_horizon horizon) {
    rows([](const char* bytes, size_t size) { listing_line(bytes, size); }, which, xs, vs, xe, ve,
         line, horizon);
}

void listing_rows(listing_text& text, representation which, double xs, double vs, double xe,
                  double ve, row_line line, row_horizon horizon) {
    // Each line is a call of its own, so a listing_full thrown here can leave text with only some
    // of a segment's lines.
    rows([&text](const char* bytes, size_t size) { listing_line(text, bytes, size); }, which, xs,
         vs, xe, ve, line, horizon);
}
