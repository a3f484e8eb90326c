/*
 * Turns argv into checked options and leftover arguments, and decides which text a setting takes
 * its value from. Two tables drive it: settings, whose rows carry a parse and an apply function,
 * and flags, whose values go straight into fields of command_line. read_command_line looks each
 * name up in both through find_option and runs parse on a setting's value, but only records it;
 * apply is not called here. Afterwards in_force picks between the recorded value and the
 * environment variable. An apply function reports nothing, so it relies on parse having accepted
 * the same text.
 */
#include "app/command_line/options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/figure/report_run.h"
#include "app/reading/pipeline.h"
#include "convert/horizon_picks.h"
#include "core/escaped.h"
#include "core/exit_status.h"
#include "gfx/graphics.h"
#include "listing/rows.h"

namespace {

constexpr long most_threads = 1024;

result parse_threads(const char* value) {
    long n = 0;
    if (parse_count(value, most_threads, &n)) return success();
    return failure("give a whole number from 1 to " + std::to_string(most_threads));
}

void apply_threads(const char* value) {
    // parse_count leaves n alone when it refuses the text, so the fallback is one thread.
    long n = 1;
    (void)parse_count(value, most_threads, &n);
    pipeline_settings.threads = static_cast<int>(n);
}

// The setting is a template argument because the table holds plain function pointers that take the
// value alone; each instantiation gives one such function.
template <graph_setting which>
result parse_graph(const char* value) {
    if (graph_setting_valid(which, value)) return success();
    switch (which) {
        case graph_setting::device:
            return failure(
                "give auto, window, memory, null, none, or png, pdf, svg or eps alone, with :PATH "
                "or with :- for standard output");
        case graph_setting::screen:
            return failure("give WIDTHxHEIGHT, each 1 to 16384, such as 640x480");
        case graph_setting::palette:
            return failure("give screen or paper");
    }
    // Not reached for the three settings above; it gives the function a result on every path.
    return failure("");
}

template <graph_setting which>
void apply_graph(const char* value) {
    graph_set_setting(which, value);
}

result parse_migration(const char* value) {
    if (std::strcmp(value, "segments") == 0 || std::strcmp(value, "picks") == 0) return success();
    return failure("give segments or picks");
}

// Any text but "picks" selects segments, so a misspelling has to be caught by parse_migration
// beforehand.
void apply_migration(const char* value) { migration.picks = std::strcmp(value, "picks") == 0; }

// A length in decimal digits, with a fraction and an exponent if need be;
// 0 for auto; -1 for anything else (no hexadecimal, infinity or NaN).
double dip_window_of(const char* value) {
    if (std::strcmp(value, "auto") == 0) return 0;
    // strtod alone would also take leading blanks, "inf", "nan" and "0x10"; the character set
    // keeps them out. The empty string needs its own test, as it passes the strspn comparison with
    // 0 == 0.
    if (*value == '\0' || std::strspn(value, "0123456789.eE+-") != std::strlen(value)) return -1;
    char* end = nullptr;
    const double length = std::strtod(value, &end);
    // "1-2" has only allowed characters but stops strtod at the minus sign, and "1e999" overflows
    // to infinity. Zero is refused because 0 already stands for auto.
    if (*end != '\0' || !std::isfinite(length) || !(length > 0)) return -1;
    return length;
}

result parse_dip_window(const char* value) {
    // Accepts both the 0 of auto and a positive length; only the -1 of a refused text falls
    // through.
    if (dip_window_of(value) >= 0) return success();
    return failure("give auto or a length greater than 0, in the file's distance unit");
}

void apply_dip_window(const char* value) { migration.dip_window = dip_window_of(value); }

// Shared by the check and the apply function, so that they cannot disagree on a name; the rule's
// wording below lists the names separately and must be kept in step.
constexpr std::pair<const char*, listing_format> listing_formats[] = {
    {"classic", listing_format::classic},
    {"csv", listing_format::csv},
    {"gmt", listing_format::gmt}};

result parse_listing_format(const char* value) {
    for (const auto& [name, format] : listing_formats)
        if (std::strcmp(value, name) == 0) return success();
    return failure("give classic, csv or gmt");
}

void apply_listing_format(const char* value) {
    for (const auto& [name, format] : listing_formats)
        if (std::strcmp(value, name) == 0) listing_format_now = format;
}

template <figure_setting which>
result parse_figure(const char* value) {
    // Checks without storing anything. For marks only an empty name is refused here; the file
    // itself is opened later, by read_figure_settings.
    return figure_setting_rule(which, value);
}

template <figure_setting which>
void apply_figure(const char* value) {
    // Keeps the text, not a parsed value: read_figure_settings parses it again when it builds the
    // report's settings.
    figure_set_setting(which, value);
}

// The row order is the order on the help page; lookups do not depend on it. The default column is
// only text for that page, so changing it changes no behaviour. A closing true sets
// variable_checked_first; rows without it leave the check of the variable to the place of use.
constexpr setting_option settings[] = {
    {"device", "HZPLOT_DEVICE", "DEVICE", "auto",
     "where the plot goes: auto (a window, or STEM.png without a display), window, png, pdf, "
     "svg, eps (STEM.png ... here), png:PATH ... (png:- standard output), memory (drawn, not "
     "shown), null (not drawn), none",
     parse_graph<graph_setting::device>, apply_graph<graph_setting::device>},
    {"screen", "HZPLOT_SCREEN", "WxH", "640x480", "the screen size in pixels, each side 1 to 16384",
     parse_graph<graph_setting::screen>, apply_graph<graph_setting::screen>},
    {"palette", "HZPLOT_PALETTE", "NAME", "screen",
     "the colours: screen (on black) or paper (on white, for print)",
     parse_graph<graph_setting::palette>, apply_graph<graph_setting::palette>},
    {"threads", "HZPLOT_THREADS", "N", "one per usable processor",
     "threads that read a large horizon file; 1 reads it one record after another", parse_threads,
     apply_threads, true},
    {"migration", "HZPLOT_MIGRATION", "segments|picks", "segments",
     "how -m migrates: segments (each segment with its own dip, the classic way) or picks "
     "(each pick once, with its horizon's dip fitted around it)",
     parse_migration, apply_migration, true},
    {"dip-window", "HZPLOT_DIP_WINDOW", "auto|LENGTH", "auto",
     "with --migration=picks, the length along the horizon, in the file's distance unit, over "
     "which each pick's dip is fitted; auto: chosen from each horizon's own picks",
     parse_dip_window, apply_dip_window, true},
    {"listing-format", "HZPLOT_LISTING_FORMAT", "classic|csv|gmt", "classic",
     "the listing's format: classic (the program's own lines), csv (a header line, then a row "
     "a point naming its horizon and representation, numbers in full) or gmt (GMT's "
     "multisegment text, a \"> -Z\" header a line)",
     parse_listing_format, apply_listing_format, true},
    {"figure", "HZPLOT_FIGURE", "NAME", "screen",
     "the figure: screen (the screen's picture) or report (for print, with axes, legend and "
     "caption), to STEM.pdf for auto, otherwise to what --device names, as the screen's",
     parse_figure<figure_setting::figure>, apply_figure<figure_setting::figure>},
    {"size", "HZPLOT_SIZE", "WxHUNIT", "16x10cm",
     "the report figure's page, unit cm, mm, in or pt, each side 1 in to 200 in",
     parse_figure<figure_setting::size>, apply_figure<figure_setting::size>},
    {"units", "HZPLOT_UNITS", "DIST,TIME", "none",
     "the units the report figure's axis titles name, in letters, such as km,s",
     parse_figure<figure_setting::units>, apply_figure<figure_setting::units>},
    {"dpi", "HZPLOT_DPI", "N", "300", "the report figure's PNG resolution, 30 to 2400",
     parse_figure<figure_setting::dpi>, apply_figure<figure_setting::dpi>},
    {"line-width", "HZPLOT_LINE_WIDTH", "PT", "0.75",
     "the width of the report figure's horizons in points, 0.05 to 10",
     parse_figure<figure_setting::line_width>, apply_figure<figure_setting::line_width>},
    {"shifts", "HZPLOT_SHIFTS", "on|off", "off",
     "on: with -u and -m, the report figure joins each unmigrated segment to its migrated one",
     parse_figure<figure_setting::shifts>, apply_figure<figure_setting::shifts>},
    {"colour-by", "HZPLOT_COLOUR_BY", "auto|representation|horizon", "auto",
     "what the report figure's colours tell apart, the line styles telling the representations "
     "apart; auto: horizon where there are several and one representation per panel",
     parse_figure<figure_setting::colour_by>, apply_figure<figure_setting::colour_by>},
    {"ve", "HZPLOT_VE", "N|auto", "auto",
     "the report figure's vertical exaggeration, 0.01 to 100: the depth panel as large as the "
     "page allows at N:1, the rest of the page white; auto: what the page gives",
     parse_figure<figure_setting::ve>, apply_figure<figure_setting::ve>},
    {"caption", "HZPLOT_CAPTION", "auto|none|TEXT", "auto",
     "the report figure's caption: auto (the file, the velocity law, the date), none, or TEXT",
     parse_figure<figure_setting::caption>, apply_figure<figure_setting::caption>},
    {"panel-letters", "HZPLOT_PANEL_LETTERS", "on|off", "off",
     "on: (a), (b) at the top left of the report figure's panels",
     parse_figure<figure_setting::panel_letters>, apply_figure<figure_setting::panel_letters>},
    {"marks", "HZPLOT_MARKS", "FILE", "none",
     "well tops or other marks for the report figure: a CSV file with a header, x,depth,label "
     "or x,time,label or all four",
     parse_figure<figure_setting::marks>, apply_figure<figure_setting::marks>},
};

// The options that are no settings.
enum class flag { listing, names, no_wait, help, version };
struct flag_option {
    const char* name;
    bool takes_value;
    flag which;
};
// These names share one space of abbreviations with the settings, so a new row in either table can
// make a shortened name ambiguous that was accepted before.
constexpr flag_option flags[] = {
    {"listing", true, flag::listing},  {"names", true, flag::names},
    {"no-wait", false, flag::no_wait}, {"help", false, flag::help},
    {"version", false, flag::version},
};

// One of the two tables' rows.
struct option_found {
    const setting_option* setting = nullptr;
    const flag_option* flag = nullptr;
    // Exactly one pointer is set in what find_option returns; with neither set this would
    // dereference a null flag.
    bool takes_value() const { return setting != nullptr || flag->takes_value; }
};

// The option name stands for: the one of that name, or the only one it
// begins. Sets *ambiguous when it begins several.
std::optional<option_found> find_option(std::string_view name, bool* ambiguous) {
    std::optional<option_found> exact, begun;
    int begun_count = 0;
    auto consider = [&](const char* candidate, option_found found) {
        // An exact name wins however many others it begins: "listing" also begins
        // "listing-format", and "ve" begins "version", yet both are found. "list" has no exact
        // match and two candidates, so it is ambiguous.
        if (name == candidate) exact = found;
        if (std::string_view(candidate).starts_with(name)) {
            begun = found;
            ++begun_count;
        }
    };
    for (const setting_option& s : settings) consider(s.name, {.setting = &s});
    for (const flag_option& f : flags) consider(f.name, {.flag = &f});
    *ambiguous = !exact && begun_count > 1;
    if (exact) return exact;
    if (begun_count == 1) return begun;
    return std::nullopt;
}

// The names of "A,B,...", in order; an empty one names no horizon.
std::vector<std::string> names_in(const std::string& value) {
    std::vector<std::string> names;
    size_t from = 0;
    for (size_t comma; (comma = value.find(',', from)) != std::string::npos; from = comma + 1)
        names.push_back(value.substr(from, comma - from));
    // The piece after the last comma is added even when empty, so there is one name more than
    // there are commas: "A,,B" gives "A", "" and "B", which keeps B on the third horizon.
    names.push_back(value.substr(from));
    return names;
}

result usage_failure(std::string line) { return failure(std::move(line), status_usage); }

}  // namespace

const std::span<const setting_option> setting_options{settings};

bool parse_count(const char* text, long most, long* value) {
    long n = 0;
    const char* p = text;
    // Stopping once n exceeds most keeps a long run of digits from overflowing, provided most * 10
    // + 9 fits in a long. With most 1024, "99999" stops at 9999 with a digit left over and is
    // refused.
    for (; *p >= '0' && *p <= '9' && n <= most; ++p) n = n * 10 + (*p - '0');
    // Refuses the empty string, signs, blanks and trailing characters, and zero; leading zeros
    // pass, so "007" is 7.
    if (p == text || *p != '\0' || n < 1 || n > most) return false;
    *value = n;
    return true;
}

result read_command_line(int argc, char** argv, command_line* into) {
    // Only rest is reset here; the other fields are added to or overwritten, so into should start
    // out fresh. The pointers in rest are argv's own and live as long as it does.
    into->rest.assign(argv, argv + (argc > 0 ? 1 : 0));
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Switches such as "-m" and a lone "-" have no second dash and go to rest; after "--"
        // everything does, even a second "--".
        if (options_ended || std::strncmp(arg, "--", 2) != 0) {
            into->rest.push_back(argv[i]);
            continue;
        }
        if (arg[2] == '\0') {
            options_ended = true;
            continue;
        }
        const char* equals = std::strchr(arg, '=');
        // Cut at the first equals sign, so "--caption=a=b" has the value "a=b". The leading dashes
        // stay on for the messages.
        const std::string written(arg, equals != nullptr ? equals : arg + std::strlen(arg));
        bool ambiguous = false;
        // An argument such as "--=x" leaves an empty name, which begins every option and so is
        // reported as ambiguous.
        const std::optional<option_found> found = find_option(written.substr(2), &ambiguous);
        if (!found) {
            return usage_failure((ambiguous ? "ambiguous option " : "unknown option ") +
                                 escaped(written));
        }
        std::string value;
        if (found->takes_value()) {
            if (equals != nullptr) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like, even "--" or another option,
                // and the increment keeps the loop from reading it again.
                value = argv[++i];
            } else {
                return usage_failure("option " + written + " needs a value");
            }
        } else if (equals != nullptr) {
            return usage_failure("option " + written + " takes no value");
        }
        if (const setting_option* s = found->setting) {
            if (result parsed = s->parse(value.c_str()); !parsed.ok()) {
                return failure(written + "=\"" + escaped(value) +
                               "\" is not allowed: " + parsed.message);
            }
            // Repeated settings are all kept, each already checked, so a bad value fails even if a
            // later one would replace it.
            into->settings.push_back({s, value, written});
            continue;
        }
        switch (found->flag->which) {
            case flag::listing:
                into->listing = value;
                break;
            case flag::names:
                into->names = names_in(value);
                break;
            case flag::no_wait:
                into->no_wait = true;
                break;
            case flag::help:
                // Reading goes on after --help and --version, so a wrong option further along
                // still fails the whole command line.
                into->help = true;
                break;
            case flag::version:
                into->version = true;
                break;
        }
    }
    return success();
}

const given_setting* last_given(const command_line& line, const char* name) {
    const given_setting* last = nullptr;
    // Runs to the end instead of stopping at the first match, so the last one stands. Names are
    // compared in full, since option points to the table's row even when a shortened name was
    // typed. The result points into line and is valid only while its settings stay unchanged.
    for (const given_setting& given : line.settings)
        if (std::strcmp(given.option->name, name) == 0) last = &given;
    return last;
}

const char* given_value(const command_line& line, const char* name) {
    const given_setting* given = last_given(line, name);
    return given != nullptr ? given->value.c_str() : nullptr;
}

setting_in_force in_force(const command_line& line, const setting_option& option) {
    // A given option wins even when its value is empty, while an empty variable counts as unset.
    // The variable's text is returned unchecked, unlike the option's, which read_command_line has
    // already parsed.
    if (const given_setting* given = last_given(line, option.name))
        return {given->value.c_str(), given->written.c_str(), false};
    const char* text = std::getenv(option.variable);
    if (text == nullptr || *text == '\0') return {};
    return {text, option.variable, true};
}

const setting_option& setting_named(const char* name) {
    for (const setting_option& option : settings)
        if (std::strcmp(option.name, name) == 0) return option;
    std::abort();  // a name of the table's own, never one typed
}
