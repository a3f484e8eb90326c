/*
 * Prints the --help text as fixed blocks around a part generated from the setting_options table.
 * write_help_page puts out the usage and switches, which end in the heading of the option list,
 * then one folded entry for each row of the table, then the remaining fixed text. A new row in the
 * table therefore shows up here by itself, whereas an option outside it needs its line written by
 * hand.
 */
#include "app/command_line/help_page.h"

#include <string>

#include "app/command_line/options.h"

namespace {

const char* const synopsis =
    "Usage: hzplot [OPTION]... FILE SWITCH [SWITCH] [OPTION]...\n"
    "Plots the reflection horizons of FILE, picked in two-way time, as picked or\n"
    "converted to depth, and lists the converted coordinates on request.\n"
    "\n"
    "Switches (one or two, at least one of -t, -u, -m):\n"
    "  -t  plot unmigrated data, time vertical axis\n"
    "  -u  plot unmigrated data, depth vertical axis (vertical rays)\n"
    "  -m  plot migrated data, depth vertical axis (circular rays)\n"
    "  -o  list the converted coordinates to a file whose name is asked for\n"
    "\n"
    "Options (anywhere among the arguments; --name=VALUE or --name VALUE; a name\n"
    "may be shortened while it stays unambiguous; -- ends the options). An option\n"
    "wins over its variable.\n";

// These options are not rows of setting_options, so they are folded by hand, their descriptions
// starting after 23 characters to line up with the generated entries.
const char* const other_options =
    "  --listing=FILE       the listing to FILE, without the prompt, whatever the\n"
    "                       switches (-u -m lists both); - for standard output\n"
    "  --names=A,B,...      name the horizons in file order, over the names of\n"
    "                       \"# name: ...\" comments (csv and gmt listings)\n"
    "  --no-wait            end without waiting for Enter at the end of the run\n"
    "  --help               this page\n"
    "  --version            the version\n";

const char* const rest =
    "\n"
    "Environment, besides the variables above:\n"
    "  SOURCE_DATE_EPOCH    seconds since 1970: the time of the date stamp (UTC)\n"
    "\n"
    "Exit status:\n"
    "  0      the run did all it was asked\n"
    "  1      a file, a value, the graphics, the data or the arithmetic failed\n"
    "  2      the command line was not one hzplot takes\n"
    "  128+n  stopped by signal n\n"
    "\n"
    "Examples:\n"
    "  hzplot survey.hor -m                       plot the migrated horizons\n"
    "  hzplot --no-wait survey.hor -u -m --listing=survey.lst --device=png\n"
    "                                             both depths to survey.png and\n"
    "                                             survey.lst, with no prompt or wait\n"
    "  hzplot --palette=paper --device=pdf:- --no-wait survey.hor -m > figure.pdf\n"
    "                                             a print figure on standard output\n"
    "  hzplot --figure=report --device=pdf:- --no-wait survey.hor -u -m > report.pdf\n"
    "                                             a report figure to standard output\n"
    "\n"
    "More in man hzplot.\n";

// Writes text after a column of width, folding it into lines of at most 79.
void write_folded(FILE* out, const std::string& text, size_t width) {
    // The caller has already filled the line up to width, so column == width means that no word
    // stands on it yet.
    size_t column = width;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const size_t word = end - start;
        // The joining space counts too: at column 70 a word of 8 ends at 79 and stays, one of 9
        // moves down. The first word of a line is never moved, so an overlong one simply runs
        // over.
        if (column > width && column + 1 + word > 79) {
            std::fprintf(out, "\n%*s", static_cast<int>(width), "");
            column = width;
        } else if (column > width) {
            std::fputc(' ', out);
            ++column;
        }
        std::fwrite(text.data() + start, 1, word, out);
        column += word;
        start = end + 1;
    }
    std::fputc('\n', out);
}

}  // namespace

void write_help_page(FILE* out) {
    std::fputs(synopsis, out);
    constexpr size_t width = 23;
    for (const setting_option& s : setting_options) {
        std::string head = std::string("  --") + s.name + "=" + s.value_name;
        std::fprintf(out, "%-*s", static_cast<int>(width), head.c_str());
        // A head of 23 characters or more leaves no gap, so its help starts on the next line: "
        // --device=DEVICE" has 17 and shares its line, "  --migration=segments|picks" has 28 and
        // does not.
        if (head.size() >= width) std::fprintf(out, "\n%*s", static_cast<int>(width), "");
        write_folded(out,
                     std::string(s.help) + " (" + s.variable + "; default " + s.default_value + ")",
                     width);
    }
    std::fputs(other_options, out);
    std::fputs(rest, out);
}
