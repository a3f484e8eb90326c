// The report settings' texts. Each parser accepts one plain form and nothing
// around it: no spaces, signs or exponents.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "report/report.h"

namespace {

// A decimal number without sign or exponent at text (digits, an optional
// point and digits); advances text past it. False when there is none.
bool take_decimal(const char*& text, double& value) {
    // Scanned on a copy, so that text stays where it was when no number is found.
    const char* p = text;
    size_t digits = 0;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p, ++digits;
    }
    // A lone "." has no digits and is refused, while "5." and ".5" pass.
    if (digits == 0) return false;
    // strtod gets only the characters scanned above. Given the whole of "0x10cm" it could read a
    // hexadecimal number; here it sees "0" and the caller finds the x. A number too long for a
    // double becomes infinity, which the callers' upper limits refuse.
    value = std::strtod(std::string(text, p).c_str(), nullptr);
    text = p;
    return true;
}

// The message repeats the setting as it was written: --dpi="5": give dots per inch...
result bad_value(const char* name, const char* text, const char* form) {
    return failure(std::string(name) + "=\"" + text + "\": " + form);
}

bool is_letters(const std::string& s) {
    // An empty unit fails here, so "km," is refused; so is one of more than 8 letters.
    if (s.empty() || s.size() > 8) return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

}  // namespace

result parse_report_size(const char* name, const char* text, report_settings& into) {
    constexpr const char* form = "give a width and a height with a unit, such as 16x10cm";
    struct unit {
        const char* name;
        double points;
    };
    // Points per unit, at 72 points to the inch: 16 cm is 16 * 72 / 2.54 = 453.54 pt, the default
    // width.
    constexpr unit units[] = {{"cm", 72 / 2.54}, {"mm", 72 / 25.4}, {"in", 72}, {"pt", 1}};
    const char* p = text;
    double width = 0, height = 0;
    // The order matters: p steps over the x only once a width is read, and the height is read only
    // after an x. "16x10cm" leaves p at "cm".
    if (!take_decimal(p, width) || *p++ != 'x' || !take_decimal(p, height)) {
        return bad_value(name, text, form);
    }
    for (const unit& u : units) {
        // Compares all that is left, so the unit must end the text, and the one unit holds for
        // both numbers.
        if (std::strcmp(p, u.name) != 0) continue;
        width *= u.points;
        height *= u.points;
        // PDF viewers take pages up to 200 inches.
        if (width < 72 || height < 72 || width > 14400 || height > 14400) {
            // The limits hold for the converted size: 2x2cm is 56.7 pt a side, under 72, and is
            // refused.
            return bad_value(name, text,
                             "give a width and a height from 1 in to 200 in, such as 16x10cm");
        }
        into.width = width;
        into.height = height;
        into.size_text = text;
        return success();
    }
    return bad_value(name, text, form);
}

result parse_report_units(const char* name, const char* text, report_settings& into) {
    const char* comma = std::strchr(text, ',');
    if (comma != nullptr) {
        // Split at the first comma. A second one ends up in the time unit, which is_letters then
        // refuses: "km,s,ms" fails.
        const std::string distance(text, comma), time(comma + 1);
        if (is_letters(distance) && is_letters(time)) {
            into.distance_unit = distance;
            into.time_unit = time;
            return success();
        }
    }
    return bad_value(name, text,
                     "give the distance unit and the time unit in letters, such as km,s");
}

result parse_report_dpi(const char* name, const char* text, report_settings& into) {
    const char* p = text;
    // The loop below stops once dpi passes 2400, so it never exceeds 24009 and cannot overflow.
    // "99999" stops at 9999 with a digit unread and is refused.
    int dpi = 0;
    while (*p >= '0' && *p <= '9' && dpi <= 2400) dpi = dpi * 10 + (*p++ - '0');
    if (p == text || *p != '\0' || dpi < 30 || dpi > 2400) {
        return bad_value(name, text,
                         "give dots per inch, a whole number from 30 to 2400, such as 300");
    }
    into.dpi = dpi;
    return success();
}

result parse_report_line_width(const char* name, const char* text, report_settings& into) {
    const char* p = text;
    double width = 0;
    // Nothing may follow the number, so "0.75pt" is refused.
    if (!take_decimal(p, width) || *p != '\0' || width < 0.05 || width > 10) {
        return bad_value(name, text, "give the width in points, from 0.05 to 10, such as 0.75");
    }
    into.line_width = width;
    return success();
}

result parse_report_shifts(const char* name, const char* text, report_settings& into) {
    if (std::strcmp(text, "on") == 0 || std::strcmp(text, "off") == 0) {
        // Only "on" and "off" get here, and their second letter tells them apart.
        into.shifts = text[1] == 'n';
        return success();
    }
    return bad_value(name, text, "give on or off");
}

result parse_report_palette(const char* name, const char* text, report_settings& into) {
    if (std::strcmp(text, "paper") == 0) {
        into.palette = report_palette::paper;
    } else if (std::strcmp(text, "screen") == 0) {
        into.palette = report_palette::screen;
    } else {
        return bad_value(name, text, "give paper or screen");
    }
    return success();
}

result parse_report_colour_by(const char* name, const char* text, report_settings& into) {
    if (std::strcmp(text, "auto") == 0) {
        into.colour_by = report_colour_by::automatic;
    } else if (std::strcmp(text, "representation") == 0) {
        into.colour_by = report_colour_by::representation;
    } else if (std::strcmp(text, "horizon") == 0) {
        into.colour_by = report_colour_by::horizon;
    } else {
        return bad_value(name, text, "give auto, representation or horizon");
    }
    return success();
}

result parse_report_ve(const char* name, const char* text, report_settings& into) {
    if (std::strcmp(text, "auto") == 0) {
        // 0 stands for automatic and can only come from "auto": a typed 0 is below the 0.01 limit.
        into.ve = 0;
        return success();
    }
    const char* p = text;
    double ve = 0;
    if (!take_decimal(p, ve) || *p != '\0' || ve < 0.01 || ve > 100) {
        return bad_value(name, text,
                         "give auto or the vertical exaggeration, from 0.01 to 100, such as 1");
    }
    into.ve = ve;
    return success();
}

result parse_report_caption(const char* name, const char* text, report_settings& into) {
    // An empty caption is an error; "none" is the way to leave it out.
    if (*text == '\0') return bad_value(name, text, "give auto, none or the caption's text");
    if (std::strcmp(text, "auto") == 0) {
        into.caption = report_caption_kind::automatic;
    } else if (std::strcmp(text, "none") == 0) {
        into.caption = report_caption_kind::none;
    } else {
        // Any other text is the caption itself, so the exact words "auto" and "none" cannot be
        // captions, but "Auto" can.
        into.caption = report_caption_kind::text;
        into.caption_text = text;
    }
    return success();
}

result parse_report_panel_letters(const char* name, const char* text, report_settings& into) {
    if (std::strcmp(text, "on") == 0 || std::strcmp(text, "off") == 0) {
        into.panel_letters = text[1] == 'n';
        return success();
    }
    return bad_value(name, text, "give on or off");
}

namespace {

// The fields of a CSV line, each without the spaces around it; false where
// a quoted field does not end.
bool split_fields(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    size_t i = 0;
    // Each pass reads one field and stops at its comma or at the end of the line: 100, "A, 1" ,5
    // gives 100, then A, 1 with its comma kept, then 5.
    while (true) {
        while (i < line.size() && line[i] == ' ') ++i;
        field.clear();
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) return false;
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    // A doubled quote gives one quote; this step and the loop's own pass over the
                    // pair.
                    field += '"', ++i;
                } else {
                    ++i;
                    break;
                }
            }
            while (i < line.size() && line[i] == ' ') ++i;
            // Only spaces may stand between the closing quote and the comma, so "A"b fails too.
            if (i < line.size() && line[i] != ',') return false;
        } else {
            // Without a further comma find gives npos, which min turns into the end of the line.
            const size_t end = std::min(line.find(',', i), line.size());
            field.assign(line.substr(i, end - i));
            while (!field.empty() && field.back() == ' ') field.pop_back();
            i = end;
        }
        fields.push_back(field);
        // Tested before the comma is passed, so that a line ending in a comma gets one more pass:
        // "5,100," has three fields, the last one empty.
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

// A decimal number with optional sign, fraction and exponent, finite.
bool read_number(const std::string& field, double& value) {
    // Keeps out forms that strtod would accept: leading spaces, "inf", "nan" and hexadecimal.
    if (field.empty() || field.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    // The end check refuses leftovers such as the second point in "1.2.3"; isfinite refuses an
    // overflow such as 1e999.
    return *end == '\0' && std::isfinite(value);
}

// Where the header puts each column; -1 where it has none.
struct mark_columns {
    int x = -1, depth = -1, time = -1, label = -1;
};

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char outside ASCII may have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

namespace {

constexpr const char* marks_form = "give a header such as x,depth,label or x,time,label";

// The columns the header names; "" or why it will not do.
std::string read_mark_header(const std::vector<std::string>& fields, mark_columns& columns) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string f = lower(fields[i]);
        // Points at the slot of the named column, so that one test finds both faults: null is an
        // unknown name, and a slot already at 0 or more is a repeat, as in "x,depth,X".
        int* column = f == "x"       ? &columns.x
                      : f == "depth" ? &columns.depth
                      : f == "time"  ? &columns.time
                      : f == "label" ? &columns.label
                                     : nullptr;
        if (column == nullptr || *column >= 0) {
            return "the header's column \"" + fields[i] +
                   "\" is not x, depth, time or label, or comes twice: " + marks_form;
        }
        *column = static_cast<int>(i);
    }
    if (columns.x < 0 || (columns.depth < 0 && columns.time < 0))
        return std::string("the header needs x and depth or time: ") + marks_form;
    return "";
}

// The mark of a line's fields; "" or why it will not do.
std::string read_mark(const std::vector<std::string>& fields, const mark_columns& columns,
                      report_mark& m) {
    // Every header field fills a slot of its own, so the highest index plus one is the number of
    // columns: 3 for x,depth,label.
    const size_t count =
        static_cast<size_t>(std::max({columns.x, columns.depth, columns.time, columns.label})) + 1;
    // An equal count keeps every index below in range. A label with an unquoted comma makes a
    // field too many and is refused here.
    if (fields.size() != count) {
        return "the line has " + std::to_string(fields.size()) + " fields where the header has " +
               std::to_string(count);
    }
    // Call only with a column the header has: -1 would become a huge index. x is there in any
    // accepted header.
    const auto field = [&](int column) -> const std::string& {
        return fields[static_cast<size_t>(column)];
    };
    if (!read_number(field(columns.x), m.x))
        return "x \"" + field(columns.x) + "\" is not a number";
    // An empty field leaves has_depth false, which sets a missing depth apart from a depth of 0.
    if (columns.depth >= 0 && !field(columns.depth).empty()) {
        if (!read_number(field(columns.depth), m.depth))
            return "depth \"" + field(columns.depth) + "\" is not a number";
        m.has_depth = true;
    }
    if (columns.time >= 0 && !field(columns.time).empty()) {
        if (!read_number(field(columns.time), m.time))
            return "time \"" + field(columns.time) + "\" is not a number";
        m.has_time = true;
    }
    if (!m.has_depth && !m.has_time) return "the mark has neither depth nor time";
    if (columns.label >= 0) m.label = field(columns.label);
    return "";
}

}  // namespace

result parse_report_marks(const std::string& file_name, std::string_view text,
                          report_settings& into) {
    // Gathered here and moved to the settings only at the end, so a bad line changes nothing
    // there, and a good file replaces earlier marks.
    std::vector<report_mark> marks;
    std::string name = "well tops";
    mark_columns columns;
    bool header = false;
    std::vector<std::string> fields;
    // Counts blank lines and # lines too, so that messages give the line's place in the file.
    long number = 0;
    for (size_t at = 0; at < text.size();) {
        // The last line needs no newline: end is then the text's size, and at passes it and ends
        // the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Drops the carriage return of a CRLF ending, which would otherwise stay in the last
        // field.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos) continue;
        std::string why;
        if (line[first] == '#') {
            constexpr std::string_view legend = "# legend:";
            // substr throws when its start is past the end, and a bare "#" is shorter than the
            // legend prefix, hence the min.
            const std::string_view rest = line.substr(std::min(legend.size(), line.size()));
            const size_t named = rest.find_first_not_of(' ');
            // The prefix must start the line. After the header, or without a name, the line is a
            // plain comment; of several names the last holds.
            if (!header && line.starts_with(legend) && named != std::string_view::npos)
                name = rest.substr(named);
            continue;
        }
        report_mark m;
        if (!split_fields(line, fields)) {
            why = "a quoted field does not end";
        } else if (!header) {
            why = read_mark_header(fields, columns);
            header = why.empty();
        } else if (why = read_mark(fields, columns, m); why.empty()) {
            marks.push_back(std::move(m));
        }
        if (!why.empty()) return failure(file_name + ":" + std::to_string(number) + ": " + why);
    }
    // Reached when the text is empty or has only blank and # lines. A header without marks is
    // accepted and gives an empty list.
    if (!header) return failure(file_name + ": the file has no header: " + marks_form);
    into.marks = std::move(marks);
    into.marks_name = name;
    return success();
}
