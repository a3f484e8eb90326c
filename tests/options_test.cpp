// The long options through the built program: where they may stand, what
// they refuse, and the files and streams a run with them writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace {

// Cases compare these texts whole. The usage text stands alone when the count of arguments is
// wrong and follows a message when an option itself is wrong. The prompt is expected on standard
// output, or on the error stream when the image takes standard output.
const std::string& usage = usage_text;
const std::string& prompt = listing_prompt;
// The path starts from HZPLOT_SOURCE_DIR because the runs work in temporary directories, where a
// path relative to the sources would lead nowhere.
const std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor";

// The horizon files every case finds in its directory.
const std::set<std::string> fixtures = {"h.hor", "-odd.hor", "--odd.hor", "-h"};

// One row of the table below. The rows fill the fields by position and stop after the last one
// they need, so a field added in the middle would shift the values of the rows that go further.
// What a row leaves out still counts: no files written, nothing on standard output, empty input. A
// row that skips written or out to reach a later field has to put {} or "" in its place.
struct option_case {
    const char* what;
    std::vector<std::string> args;
    // Added after the test's own HZPLOT_DEVICE, so a row can set that variable again. Several rows
    // give a variable a value that is refused elsewhere, such as HZPLOT_THREADS=0, next to a valid
    // option, and expect status 0 with no complaint: a variable that an option overrides must not
    // stop the run.
    std::vector<std::pair<std::string, std::string>> env;
    // The rows expect 2, with the usage text, when the command line cannot be understood (an
    // unknown or ambiguous option, a value missing or not wanted, a wrong count of arguments), and
    // 1 when it is understood but a value or an output is refused.
    int status;
    // The whole of the error stream, so a row has to give each message and their order. Values are
    // expected back with control bytes and quotes escaped: the bytes 1, ESC, x, quote, 2 come back
    // as 1\x1Bx\x222, where \x22 is the quote and the last 2 is the value's own.
    std::string err;
    // Names only, kept in a set because a directory is read in no fixed order. Empty means that
    // the run may leave nothing behind, which is how the rows with a bad listing format check that
    // l.lst is not created before the format is refused.
    std::set<std::string> written;  // the files the run leaves beside the fixtures
    // Compared in full unless out_begins is set; left empty, it demands a silent standard output.
    // The numbers in the csv row are single-precision values written out with 16 digits: 1.1 held
    // as a float reads 1.100000023841858, while 1.25 is exact and stays short.
    std::string out;
    // What the run finds on standard input, usually the answer to the listing prompt, newline
    // included. Rows that must fail before the prompt give a name too: if the run did prompt, the
    // prompt's text would appear in its output and the row would fail.
    std::string input;
    // Set where standard output carries an image, whose full bytes are not worth spelling out; the
    // row then gives just the opening bytes, such as "<?xml".
    bool out_begins = false;  // out is only how standard output begins
    // GoogleTest finds this function through the type of its argument and uses it to print the
    // parameter. A failure then names the case by its description; without it the raw bytes of the
    // struct would be printed.
    friend void PrintTo(const option_case& c, std::ostream* os) { *os << c.what; }
};

// Puts the program's name before the message and the usage text after it: "ambiguous option --s"
// becomes "hzplot: ambiguous option --s", a newline, then the usage text. Messages about a bad
// value do not go through here, since they are expected without the usage text.
std::string unknown(const std::string& line) { return "hzplot: " + line + "\n" + usage; }

// Holds no state; it ties the parameter type to the name that TEST_P and the table below both use.
class options : public testing::TestWithParam<option_case> {};

// Runs once for each row of the table. It builds a fresh directory, runs the program there, then
// compares the status, both streams and the files left. The checks are EXPECT rather than ASSERT,
// so one failing row shows all its differences at once.
TEST_P(options, status_streams_and_files) {
    const option_case& c = GetParam();
    std::string dir = make_temp_dir();
    // All the fixtures are copies of one example, so a run draws the same horizons whichever name
    // it is given, and the rows that use -m can share two_horizons_note. The odd names begin with
    // dashes to test how file names are told from options.
    for (const std::string& name : fixtures) write_file(dir + "/" + name, read_file(example));
    // The memory device is the default here, so a row that says nothing about devices needs no
    // window and leaves no image among the files.
    std::vector<std::pair<std::string, std::string>> env = {{"HZPLOT_DEVICE", "memory"}};
    // The row's pairs go last on purpose: the rows that set HZPLOT_DEVICE to svg:-, eps or pdf
    // count on the later pair taking effect over memory.
    env.insert(env.end(), c.env.begin(), c.env.end());
    // The directory is the run's own, so names such as l.lst or ./h.hor in a row are resolved
    // there. Designated initializers have to follow the order in which run_options declares its
    // members.
    run_result r = run_hzplot(c.args, {.input = c.input, .env = env, .directory = dir});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // substr cuts the count to what is there, so output shorter than the expected beginning gives
    // a plain mismatch and no exception.
    EXPECT_EQ(c.out_begins ? r.out.substr(0, c.out.size()) : r.out, c.out);
    // Read after the run has ended. The same set that named the files to write now filters them
    // out, so a name added to fixtures is handled in both places. Anything else found, a
    // subdirectory included, has to be in the row's written set.
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (!fixtures.contains(entry.path().filename()))
            left.insert(entry.path().filename().string());
    EXPECT_EQ(left, c.written);
}

// Rows are numbered by their position in the test names, so one inserted in the middle renumbers
// those after it. Titles beginning with "nor" or "and" continue the row above and should stay
// behind it. Many refusals pair the bad value with a second cause of failure, such as a missing
// file or a waiting prompt, to fix which is reported first: --screen=640x is refused before
// nowhere.hor is looked for.
INSTANTIATE_TEST_SUITE_P(
    command_lines, options,
    testing::Values(
        option_case{"an option before the file", {"--palette=paper", "h.hor", "-t"}, {}, 0, ""},
        option_case{"an option between the switches",
                    {"h.hor", "-t", "--palette", "paper", "-u"},
                    {},
                    0,
                    ""},
        option_case{"an option after the switches",
                    {"h.hor", "-u", "-m", "--no-wait"},
                    {},
                    0,
                    two_horizons_note},
        option_case{
            "a name shortened", {"h.hor", "-t", "--pal=paper", "--dev", "memory"}, {}, 0, ""},
        option_case{"a file name with one dash needs no --", {"-odd.hor", "-t"}, {}, 0, ""},
        option_case{"-- ends the options", {"--no-wait", "--", "--odd.hor", "-t"}, {}, 0, ""},
        option_case{"-h among other arguments is the horizon file",
                    {"-h", "h.hor", "-t"},
                    {},
                    0,
                    "hzplot: \"h.hor\" is not a switch; ignored (one horizon file a run)\n"},
        option_case{"options leave the count of the rest to the usage text",
                    {"--no-wait", "h.hor"},
                    {},
                    2,
                    usage},
        option_case{
            "an option is no switch", {"h.hor", "-t", "-u", "-m", "--no-wait"}, {}, 2, usage},
        option_case{"an unknown option, even in a switch place",
                    {"h.hor", "-t", "--bogus"},
                    {},
                    2,
                    unknown("unknown option --bogus")},
        option_case{"an unknown option before a missing file",
                    {"--bogus=1", "nowhere.hor", "-t"},
                    {},
                    2,
                    unknown("unknown option --bogus")},
        option_case{"a name that begins several options",
                    {"h.hor", "-t", "--s=on"},
                    {},
                    2,
                    unknown("ambiguous option --s")},
        option_case{"a value missing at the end",
                    {"h.hor", "-t", "--palette"},
                    {},
                    2,
                    unknown("option --palette needs a value")},
        option_case{"a value given to an option that takes none",
                    {"h.hor", "-t", "--no-w=yes"},
                    {},
                    2,
                    unknown("option --no-w takes no value")},
        option_case{"a bad palette, named as written",
                    {"h.hor", "-t", "-o", "--pal", "blue"},
                    {},
                    1,
                    "hzplot: --pal=\"blue\" is not allowed: give screen or paper\n"},
        option_case{"control bytes in a value are shown escaped",
                    {"h.hor", "-m", "--units=k\x1b[8mm,s"},
                    {},
                    1,
                    "hzplot: --units=\"k\\x1B[8mm,s\" is not allowed: give the distance unit and "
                    "the time unit in letters, such as km,s\n"},
        option_case{"and in a variable's value",
                    {"h.hor", "-m", "--figure=report"},
                    {{"HZPLOT_SIZE", "1\x1bx\"2"}},
                    1,
                    "hzplot: HZPLOT_SIZE=\"1\\x1Bx\\x222\": give a width and a height with a unit, "
                    "such as 16x10cm\n"},
        option_case{"a bad screen, before a missing file",
                    {"nowhere.hor", "-t", "--screen=640x"},
                    {},
                    1,
                    "hzplot: --screen=\"640x\" is not allowed: give WIDTHxHEIGHT, each 1 to "
                    "16384, such as 640x480\n"},
        option_case{"a bad thread count",
                    {"h.hor", "-t", "--threads=0"},
                    {},
                    1,
                    "hzplot: --threads=\"0\" is not allowed: give a whole number from 1 to "
                    "1024\n"},
        option_case{"a bad migration",
                    {"h.hor", "-m", "--migration=pick"},
                    {},
                    1,
                    "hzplot: --migration=\"pick\" is not allowed: give segments or picks\n"},
        option_case{
            "a bad migration in its variable",
            {"h.hor", "-m"},
            {{"HZPLOT_MIGRATION", "sideways"}},
            1,
            "hzplot: HZPLOT_MIGRATION=\"sideways\" is not allowed: give segments or picks\n"},
        option_case{"a dip window of \"0\"",
                    {"h.hor", "-m", "--dip-window=0"},
                    {},
                    1,
                    "hzplot: --dip-window=\"0\" is not allowed: give auto or a length greater than "
                    "0, in the file's distance unit\n"},
        option_case{"a dip window of \"-250\"",
                    {"h.hor", "-m", "--dip-window=-250"},
                    {},
                    1,
                    "hzplot: --dip-window=\"-250\" is not allowed: give auto or a length greater "
                    "than 0, in the file's distance unit\n"},
        option_case{"a dip window of \"inf\"",
                    {"h.hor", "-m", "--dip-window=inf"},
                    {},
                    1,
                    "hzplot: --dip-window=\"inf\" is not allowed: give auto or a length greater "
                    "than 0, in the file's distance unit\n"},
        option_case{"a dip window of \"nan\"",
                    {"h.hor", "-m", "--dip-window=nan"},
                    {},
                    1,
                    "hzplot: --dip-window=\"nan\" is not allowed: give auto or a length greater "
                    "than 0, in the file's distance unit\n"},
        option_case{"a dip window of \"0x10\"",
                    {"h.hor", "-m", "--dip-window=0x10"},
                    {},
                    1,
                    "hzplot: --dip-window=\"0x10\" is not allowed: give auto or a length greater "
                    "than 0, in the file's distance unit\n"},
        option_case{"a dip window of \"250m\"",
                    {"h.hor", "-m", "--dip-window=250m"},
                    {},
                    1,
                    "hzplot: --dip-window=\"250m\" is not allowed: give auto or a length greater "
                    "than 0, in the file's distance unit\n"},
        option_case{"a dip window of \"\"",
                    {"h.hor", "-m", "--dip-window="},
                    {},
                    1,
                    "hzplot: --dip-window=\"\" is not allowed: give auto or a length greater than "
                    "0, in the file's distance unit\n"},
        option_case{"a bad dip window in its variable",
                    {"h.hor", "-m", "--migration=picks"},
                    {{"HZPLOT_DIP_WINDOW", "1e999"}},
                    1,
                    "hzplot: HZPLOT_DIP_WINDOW=\"1e999\" is not allowed: give auto or a length "
                    "greater than 0, in the file's distance unit\n"},
        option_case{"a listing format it does not know",
                    {"h.hor", "-t", "--listing-format=xml", "--listing=l.lst"},
                    {},
                    1,
                    "hzplot: --listing-format=\"xml\" is not allowed: give classic, csv or gmt\n"},
        option_case{"a bad listing format in its variable, before the listing is made",
                    {"h.hor", "-t", "--listing=l.lst"},
                    {{"HZPLOT_LISTING_FORMAT", "CSV"}},
                    1,
                    "hzplot: HZPLOT_LISTING_FORMAT=\"CSV\" is not allowed: give classic, csv or "
                    "gmt\n"},
        option_case{"--listing-format=csv over its variable, to standard output",
                    {"h.hor", "-t", "--listing=-", "--listing-format=csv", "--names=Top"},
                    {{"HZPLOT_LISTING_FORMAT", "gmt"}},
                    0,
                    "",
                    {},
                    "horizon,name,representation,x,value,end\n1,Top,time,0,1,start\n"
                    "1,Top,time,250,1.100000023841858,end\n1,Top,time,500,1.25,end\n"
                    "2,,time,100,2,start\n2,,time,300,2.200000047683716,end\n"},
        option_case{"a gmt listing by its variable, named at the prompt",
                    {"h.hor", "-o", "-t"},
                    {{"HZPLOT_LISTING_FORMAT", "gmt"}},
                    0,
                    "",
                    {"l.lst"},
                    prompt,
                    "l.lst\n"},
        option_case{"--list is --listing or --listing-format",
                    {"h.hor", "-t", "--list=l.lst"},
                    {},
                    2,
                    unknown("ambiguous option --list")},
        // Both picks of the second horizon dip at a sine of 1.
        option_case{"picks too steep to migrate are named, and the run goes on",
                    {"h.hor", "-m", "--migration=picks", "--dip-window=2.5e2"},
                    {},
                    0,
                    "hzplot: 2 picks of horizon 2 dip too steeply to migrate (|sin| >= 1); "
                    "left out\n"},
        option_case{"--migration=segments over HZPLOT_MIGRATION=picks",
                    {"h.hor", "-m", "--migration=segments"},
                    {{"HZPLOT_MIGRATION", "picks"}, {"HZPLOT_DIP_WINDOW", "auto"}},
                    0,
                    two_horizons_note},
        option_case{"a device without its path",
                    {"h.hor", "-t", "--device=png:"},
                    {},
                    1,
                    "hzplot: --device=\"png:\" is not allowed: give auto, window, memory, null, "
                    "none, or png, pdf, svg or eps alone, with :PATH or with :- for standard "
                    "output\n"},
        option_case{
            "the option wins over its variable",
            {"h.hor", "-t", "--palette=screen", "--screen=64x48", "--threads=2", "--device=memory"},
            {{"HZPLOT_PALETTE", "blue"},
             {"HZPLOT_SCREEN", "0x0"},
             {"HZPLOT_THREADS", "0"},
             {"HZPLOT_DEVICE", "plotter"}},
            0,
            ""},
        option_case{"the last of an option given twice wins",
                    {"h.hor", "-t", "--device=png", "--device=memory"},
                    {},
                    0,
                    ""},
        option_case{"--listing without the prompt",
                    {"h.hor", "-t", "--listing=l.lst"},
                    {},
                    0,
                    "",
                    {"l.lst"}},
        option_case{"-o with --listing does not prompt",
                    {"h.hor", "-o", "-m", "--listing", "l.lst"},
                    {},
                    0,
                    two_horizons_note,
                    {"l.lst"}},
        option_case{"--listing needs a representation too",
                    {"h.hor", "-o", "--listing=l.lst"},
                    {},
                    2,
                    usage},
        option_case{"--listing refuses the horizon file by another spelling",
                    {"h.hor", "-t", "--listing=./h.hor"},
                    {},
                    1,
                    "\nCan't open ./h.hor to write data\nhzplot: the listing \"./h.hor\" would "
                    "overwrite the horizon file \"h.hor\"\n"},
        option_case{"--listing in no directory",
                    {"h.hor", "-t", "--listing=no/such.lst"},
                    {},
                    1,
                    "\nCan't open no/such.lst to write data\n"
                    "hzplot: \"no/such.lst\": No such file or directory\n"},
        option_case{"an empty --listing, with the reason",
                    {"h.hor", "-t", "--listing="},
                    {},
                    1,
                    "\nCan't open  to write data\nhzplot: \"\": No such file or directory\n"},
        option_case{"the listing and the image cannot share standard output",
                    {"h.hor", "-t", "--listing=-", "--device=png:-"},
                    {},
                    1,
                    "hzplot: the listing (--listing=-) and the image (a device ending in :-) "
                    "cannot both go to standard output: send one of them to a file\n"},
        option_case{"nor when - is typed at the prompt",
                    {"h.hor", "-t", "-o", "--device=png:-"},
                    {},
                    1,
                    prompt +
                        "hzplot: the listing (- at the prompt) and the image (a device ending in "
                        ":-) cannot both go to standard output: send one of them to a file\n",
                    {},
                    "",
                    "-\n"},
        option_case{"nor the report figure when - is typed at the prompt",
                    {"h.hor", "-m", "-o", "--figure=report", "--device=pdf:-"},
                    {},
                    1,
                    prompt +
                        "hzplot: the listing (- at the prompt) and the image (a device ending in "
                        ":-) cannot both go to standard output: send one of them to a file\n",
                    {},
                    "",
                    "-\n"},
        option_case{"nor when the image names standard output as a file",
                    {"h.hor", "-t", "--listing=-", "--device=png:/dev/stdout"},
                    {},
                    1,
                    "initgraph error: the image \"/dev/stdout\" would overwrite the listing "
                    "(standard output).\n"},
        option_case{"a listing to a file beside the image on standard output",
                    {"h.hor", "-t", "--listing=l.lst", "--device=png:-"},
                    {},
                    0,
                    "hzplot: plot written to standard output\n",
                    {"l.lst"},
                    "\x89PNG",
                    "",
                    true},
        option_case{"nor with the device from its variable",
                    {"h.hor", "-t", "--listing=-"},
                    {{"HZPLOT_DEVICE", "svg:-"}},
                    1,
                    "hzplot: the listing (--listing=-) and the image (a device ending in :-) "
                    "cannot both go to standard output: send one of them to a file\n"},
        option_case{"a shorthand names the image for the file",
                    {"h.hor", "-t", "--device=pdf"},
                    {},
                    0,
                    "hzplot: plot written to h.pdf\n",
                    {"h.pdf"}},
        option_case{"a shorthand in the variable",
                    {"h.hor", "-t"},
                    {{"HZPLOT_DEVICE", "eps"}},
                    0,
                    "hzplot: plot written to h.eps\n",
                    {"h.eps"}},
        option_case{"the prompt goes to the error stream when the image takes standard output",
                    {"h.hor", "-t", "-o", "--device=svg:-"},
                    {},
                    0,
                    prompt + "hzplot: plot written to standard output\n",
                    {"l.lst"},
                    "<?xml",
                    "l.lst\n",
                    true},
        option_case{
            "the figure's options win over their variables",
            {"h.hor", "-u", "-m", "--figure=report", "--size=16x12cm", "--units=km,s", "--dpi=100",
             "--line-width=1", "--shifts=on", "--palette=screen", "--device=png"},
            {{"HZPLOT_FIGURE", "paper"},
             {"HZPLOT_SIZE", "big"},
             {"HZPLOT_UNITS", "1"},
             {"HZPLOT_DPI", "0"},
             {"HZPLOT_LINE_WIDTH", "x"},
             {"HZPLOT_SHIFTS", "yes"},
             {"HZPLOT_PALETTE", "blue"}},
            0,
            "hzplot: plot written to h.png\n" + two_horizons_note,
            {"h.png"}},
        option_case{"the figure's options with separate values",
                    {"h.hor", "-m", "--figure", "report", "--size", "12x8cm", "--units", "km,s",
                     "--dpi", "100", "--line-width", "1", "--shifts", "off", "--device", "svg"},
                    {},
                    0,
                    "hzplot: plot written to h.svg\n" + two_horizons_note,
                    {"h.svg"}},
        option_case{"--figure=screen over HZPLOT_FIGURE=report",
                    {"h.hor", "-t", "--figure", "screen"},
                    {{"HZPLOT_FIGURE", "report"}, {"HZPLOT_SIZE", "big"}},
                    0,
                    ""},
        option_case{"a bad figure, before the prompt",
                    {"h.hor", "-m", "-o", "--fig=paper"},
                    {},
                    1,
                    "hzplot: --fig=\"paper\" is not allowed: give screen or report\n",
                    {},
                    "",
                    "l.lst\n"},
        option_case{"a bad size, with the figure on the screen",
                    {"h.hor", "-m", "-o", "--size", "16x10"},
                    {},
                    1,
                    "hzplot: --size=\"16x10\" is not allowed: give a width and a height with a "
                    "unit, such as 16x10cm\n",
                    {},
                    "",
                    "l.lst\n"},
        option_case{"the figure's settings at the ends of their ranges",
                    {"h.hor", "-m", "--dpi=30", "--dpi=2400", "--size=1x1in", "--size=200x200in",
                     "--line-width=0.05", "--line-width=10"},
                    {},
                    0,
                    two_horizons_note},
        option_case{"a report page too wide for a PNG, before the prompt",
                    {"h.hor", "-m", "-o", "--figure=report", "--size=200x200in", "--dpi=2400",
                     "--device=png:r.png"},
                    {},
                    1,
                    "hzplot: cannot write the image \"r.png\": a page of 200x200in at 2400 dpi is "
                    "more than 32767 pixels across\n",
                    {},
                    "",
                    "l.lst\n"},
        option_case{"a report page too small for any labels, before the prompt",
                    {"h.hor", "-m", "-o", "--figure=report", "--size=1x1in", "--device=pdf"},
                    {},
                    1,
                    "hzplot: cannot lay out the report figure on a page of 1x1in: it is too small "
                    "for the labels and titles; the smallest page of this shape that fits is "
                    "1.4x1.4in\n",
                    {},
                    "",
                    "l.lst\n"},
        option_case{"a size out of range",
                    {"h.hor", "-m", "--figure=report", "--size=0.5x10in"},
                    {},
                    1,
                    "hzplot: --size=\"0.5x10in\" is not allowed: give a width and a height "
                    "from 1 in to 200 in, such as 16x10cm\n"},
        option_case{"bad units",
                    {"h.hor", "-m", "--units=km"},
                    {},
                    1,
                    "hzplot: --units=\"km\" is not allowed: give the distance unit and the time "
                    "unit in letters, such as km,s\n"},
        option_case{"a bad dpi",
                    {"h.hor", "-m", "--dpi=29"},
                    {},
                    1,
                    "hzplot: --dpi=\"29\" is not allowed: give dots per inch, a whole number "
                    "from 30 to 2400, such as 300\n"},
        option_case{"a bad line width",
                    {"h.hor", "-m", "--line-w", "0"},
                    {},
                    1,
                    "hzplot: --line-w=\"0\" is not allowed: give the width in points, from "
                    "0.05 to 10, such as 0.75\n"},
        option_case{"bad shifts",
                    {"h.hor", "-m", "--shifts="},
                    {},
                    1,
                    "hzplot: --shifts=\"\" is not allowed: give on or off\n"},
        option_case{"bad colours",
                    {"h.hor", "-m", "--colour-by=horizons"},
                    {},
                    1,
                    "hzplot: --colour-by=\"horizons\" is not allowed: give auto, representation "
                    "or horizon\n"},
        option_case{"a bad exaggeration",
                    {"h.hor", "-m", "--ve=1:1"},
                    {},
                    1,
                    "hzplot: --ve=\"1:1\" is not allowed: give auto or the vertical "
                    "exaggeration, from 0.01 to 100, such as 1\n"},
        option_case{"an exaggeration beyond its range",
                    {"h.hor", "-m", "--ve=101"},
                    {},
                    1,
                    "hzplot: --ve=\"101\" is not allowed: give auto or the vertical "
                    "exaggeration, from 0.01 to 100, such as 1\n"},
        option_case{"an empty caption",
                    {"h.hor", "-m", "--caption="},
                    {},
                    1,
                    "hzplot: --caption=\"\" is not allowed: give auto, none or the caption's "
                    "text\n"},
        option_case{"marks without a file",
                    {"h.hor", "-m", "--marks="},
                    {},
                    1,
                    "hzplot: --marks=\"\" is not allowed: give the name of a CSV file of marks\n"},
        option_case{"bad panel letters",
                    {"h.hor", "-m", "--panel-letters=yes"},
                    {},
                    1,
                    "hzplot: --panel-letters=\"yes\" is not allowed: give on or off\n"},
        option_case{"the report figure refuses the window, naming the option as written",
                    {"h.hor", "-m", "-o", "--figure=report", "--dev", "window"},
                    {{"HZPLOT_DEVICE", "pdf"}},
                    1,
                    "hzplot: --dev=\"window\" cannot take the report figure: report figures are "
                    "files; give pdf:PATH, svg:PATH, eps:PATH, png:PATH or auto\n",
                    {},
                    "",
                    "l.lst\n"},
        option_case{"a report figure and the listing cannot share standard output",
                    {"h.hor", "-m", "--figure=report", "--listing=-", "--device=pdf:-"},
                    {},
                    1,
                    "hzplot: the listing (--listing=-) and the image (a device ending in :-) "
                    "cannot both go to standard output: send one of them to a file\n"},
        option_case{"--version among other arguments",
                    {"h.hor", "-t", "--version"},
                    {},
                    0,
                    "",
                    {},
                    "hzplot " HZPLOT_VERSION "\n"}));

// The listing of --listing is the one the prompt gives; with two
// representations it holds both, segment by segment: the migrated points,
// then the depths, then the times, the first segment of a horizon giving two
// points of each.
std::vector<std::vector<std::string>> horizons_of(const std::string& listing) {
    // Splits a listing into horizons, each a list of its point lines without their newlines. A
    // line "0  0  0.0" opens a horizon and "-1  0  0.0" closes the listing; neither is kept. An
    // empty text gives no horizons.
    std::vector<std::vector<std::string>> horizons;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The match is on the exact text, two spaces included. A separator written in another way
        // would be taken for a point of the horizon before it.
        if (line == "0  0  0.0") {
            horizons.emplace_back();
        } else if (line != "-1  0  0.0") {
            // This needs an open horizon: a listing has to begin with the separator, because
            // back() on an empty vector is undefined.
            horizons.back().push_back(line);
        }
    }
    return horizons;
}

// Builds the listing expected for two representations from the listings of each alone. The first
// argument is the one whose points come first in each segment. Both have to hold the same horizons
// with the same number of points, since b is indexed by the positions found in a, and a horizon
// that has points needs at least two.
std::string both(const std::string& first, const std::string& second) {
    std::string merged;
    auto a = horizons_of(first), b = horizons_of(second);
    for (size_t h = 0; h < a.size(); ++h) {
        merged += "0  0  0.0\n";
        // A horizon with points a0 a1 a2 in the first listing and b0 b1 b2 in the second comes out
        // as a0 a1 b0 b1 a2 b2. Two points make the first segment, and each later segment adds
        // one, because it starts where the one before it ended.
        for (size_t i = 0; i < a[h].size(); ++i) {
            merged += a[h][i] + "\n";
            // This moves i from 0 to 1 inside the pass, so the next line adds b's point 0 and the
            // one after it b's point 1. The following pass starts at 2, so neither condition holds
            // again for this horizon.
            if (i == 0) merged += a[h][++i] + "\n";
            if (i == 1) merged += b[h][0] + "\n";
            merged += b[h][i] + "\n";
        }
    }
    // The closing line was dropped on splitting and is put back once, after the last horizon.
    return merged + "-1  0  0.0\n";
}

TEST(listing_option, writes_the_listing_the_prompt_gives) {
    std::string dir = make_temp_dir();
    // The arguments are taken by value, so the horizon file can be put in front of them without
    // touching the caller's list. The calls share one directory, which lets the test read a
    // listing after the run that wrote it. The check on the status has to be an EXPECT:
    // GoogleTest's ASSERT macros return without a value and would not compile in a lambda that
    // returns a result.
    auto run = [&](std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), example);
        run_result r = run_hzplot(
            args, {.input = input, .env = {{"HZPLOT_DEVICE", "memory"}}, .directory = dir});
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };
    // Filled in the order of switches, and the checks after the loop count on it: 0 is -m, 1 is -u
    // and 2 is -t.
    std::string prompted[3];
    const char* switches[] = {"-m", "-u", "-t"};
    for (int i = 0; i < 3; ++i) {
        // The reference for this switch comes from the prompt. Each pass writes typed.lst and
        // given.lst anew, so their contents have to be read before the next pass.
        run({switches[i], "-o"}, "typed.lst\n");
        prompted[i] = read_file(dir + "/typed.lst");
        run({"--listing=given.lst", switches[i]});
        EXPECT_EQ(read_file(dir + "/given.lst"), prompted[i]) << switches[i];
        // Equality here also shows that a listing sent to standard output has nothing else mixed
        // into it, neither a prompt nor a message.
        EXPECT_EQ(run({"--listing=-", switches[i]}).out, prompted[i]) << switches[i];
    }
    // With fewer than two horizons the comparisons below would say little about how horizons are
    // kept apart, and two empty listings would merge into a bare closing line. The test stops here
    // in that case.
    ASSERT_GT(horizons_of(prompted[0]).size(), 1u);
    // The switches stand as -u -m, yet the expected listing has the -m points first: the order in
    // the file does not follow the order on the command line.
    run({"-u", "-m", "--listing=um.lst"});
    EXPECT_EQ(read_file(dir + "/um.lst"), both(prompted[0], prompted[1]));
    // Again the switches are reversed, -t before -u, with the depths still expected first. This
    // run also gives the listing's name as a separate argument and puts a switch on each side of
    // it.
    run({"-t", "--listing", "ut.lst", "-u"});
    EXPECT_EQ(read_file(dir + "/ut.lst"), both(prompted[1], prompted[2]));
}

// An image on standard output is the whole of it, and the same bytes as the
// file the device writes otherwise.
TEST(image_option, standard_output_holds_the_image_and_nothing_else) {
    for (const char* format : {"png", "pdf"}) {
        std::string dir = make_temp_dir();
        // SOURCE_DATE_EPOCH replaces the current time in programs that honour it. Both runs get
        // the same value, so a time stamp inside the image cannot make their bytes differ when
        // they run at different moments.
        const std::vector<std::pair<std::string, std::string>> env = {
            {"SOURCE_DATE_EPOCH", "668164023"}};
        // A format without a path names the image after the horizon file. The example lies among
        // the sources, but the image is expected in the run's directory, as two_horizons.png or
        // two_horizons.pdf.
        run_result file = run_hzplot({example, "-m", std::string("--device=") + format},
                                     {.env = env, .directory = dir});
        run_result piped = run_hzplot({example, "-m", std::string("--device=") + format + ":-"},
                                      {.env = env, .directory = dir});
        EXPECT_EQ(piped.status, 0) << format << piped.err;
        // With standard output taken by the image, the messages have to be on the error stream:
        // first where the plot went, then the note on the example's horizons.
        EXPECT_EQ(piped.err, "hzplot: plot written to standard output\n" + two_horizons_note)
            << format;
        EXPECT_EQ(piped.out, read_file(dir + "/two_horizons." + format)) << format;
        // Wrapping "png" in a std::string makes this a comparison of text; two plain character
        // pointers would be compared by address. The endings are fixed by the formats: a PNG
        // closes with the IEND chunk, whose type is followed by a four-byte checksum, and a PDF
        // closes with the %%EOF marker, here with a newline.
        const std::string end = format == std::string("png") ? std::string("IEND\xae\x42\x60\x82")
                                                             : std::string("%%EOF\n");
        // This has to be an ASSERT: with output shorter than the ending, the unsigned subtraction
        // below would wrap round to a huge position and substr would throw.
        ASSERT_GE(piped.out.size(), end.size()) << format;
        // The comparison with the file would still pass if both images were cut short in the same
        // way; the ending shows that the image is complete and that nothing was printed after it.
        EXPECT_EQ(piped.out.substr(piped.out.size() - end.size()), end) << format;
    }
}

}  // namespace
