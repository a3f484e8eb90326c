// The report settings' texts. Each parser accepts one plain form and nothing
// around it: no spaces, signs or exponents.
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/report.h"

namespace {

// A decimal number without sign or exponent at text (digits, an optional
// point and digits); advances text past it. False when there is none.
bool take_decimal(const char*& text, double& value) {
    const char* p = text;
    size_t digits = 0;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p, ++digits;
    }
    if (digits == 0) return false;
    value = std::strtod(std::string(text, p).c_str(), nullptr);
    text = p;
    return true;
}

result bad_value(const char* name, const char* text, const char* form) {
    return failure(std::string(name) + "=\"" + text + "\": " + form);
}

bool is_letters(const std::string& s) {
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
    constexpr unit units[] = {{"cm", 72 / 2.54}, {"mm", 72 / 25.4}, {"in", 72}, {"pt", 1}};
    const char* p = text;
    double width = 0, height = 0;
    if (!take_decimal(p, width) || *p++ != 'x' || !take_decimal(p, height)) {
        return bad_value(name, text, form);
    }
    for (const unit& u : units) {
        if (std::strcmp(p, u.name) != 0) continue;
        width *= u.points;
        height *= u.points;
        // PDF viewers take pages up to 200 inches.
        if (width < 72 || height < 72 || width > 14400 || height > 14400) {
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
    if (!take_decimal(p, width) || *p != '\0' || width < 0.05 || width > 10) {
        return bad_value(name, text, "give the width in points, from 0.05 to 10, such as 0.75");
    }
    into.line_width = width;
    return success();
}

result parse_report_shifts(const char* name, const char* text, report_settings& into) {
    if (std::strcmp(text, "on") == 0 || std::strcmp(text, "off") == 0) {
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
    if (*text == '\0') return bad_value(name, text, "give auto, none or the caption's text");
    if (std::strcmp(text, "auto") == 0) {
        into.caption = report_caption_kind::automatic;
    } else if (std::strcmp(text, "none") == 0) {
        into.caption = report_caption_kind::none;
    } else {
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
