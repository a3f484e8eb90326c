// The record loop observed through the calls it makes: set_screen and ray are
// set to recorders here (record_calls_with), the listing goes to memory.
#include "app/reading/record_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "app/records/horizon_names.h"
#include "app/records/record_calls.h"
#include "core/run_state.h"
#include "listing/listing.h"

namespace {

// Shared by the recorders and the tests: read_file_text empties it before a run and copies it into
// loop_run::calls afterwards.
std::vector<std::string> calls;              // every set_screen and ray call, as text
// Not copied into loop_run, so a test must look at it before the next read_file_text, which clears
// it.
std::vector<std::array<float, 4>> segments;  // the picks of every ray call, exactly

// The numbers go through %g, which keeps six significant digits, so a float such as 1.1f comes out
// as "1.1" and the expected calls can be written by hand. Text beyond 199 characters would be cut
// off by snprintf.
std::string format_call(const char* format, auto... values) {
    char text[200];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The arguments come in another order than in the file: the extents line holds z_max, x_max,
// top_left, t_max, so "8000 10000 0 4" is recorded as "set_screen 0 8000 10000 4".
void record_set_screen(double left, double z_max, double x_max, double t_max) {
    calls.push_back(format_call("set_screen %g %g %g %g", left, z_max, x_max, t_max));
}

// output_flag is a global, not an argument, so its value has to be caught at the moment of the
// call. The tests expect 1 with the first segment of a horizon and 0 with those that follow it.
void record_ray(float x1, float t1, float x2, float t2, float v_zero, float k) {
    calls.push_back(
        format_call("ray %g %g %g %g %g %g flag %d", x1, t1, x2, t2, v_zero, k, output_flag));
    // The text above is rounded by %g; the floats themselves are kept for the test that compares
    // picks bit by bit.
    segments.push_back({x1, t1, x2, t2});
}

// Records are read one by one here.
constexpr record_calls recorders = {
    record_set_screen, [] {},       record_ray, [](record_state&, float, float) {},
    listing_separator, listing_end, nullptr};

// How a run of the loop ended, from what read_horizons gives back.
enum loop_end { horizons_complete, horizons_cut_short, horizons_unreadable };

// What one run left behind. v_zero and k start as NAN, which equals nothing, itself included, so a
// test that expects a value fails if the loop did not store one.
struct loop_run {
    loop_end status;
    std::vector<std::string> calls;
    std::string listing;
    std::string errors;
    float v_zero = NAN, k = NAN;
};

const char* header = "2000 0.5\n8000 10000 0 4\n";
// The call that the extents in header lead to, the first one expected of each run that begins with
// header.
const std::string screen = "set_screen 0 8000 10000 4";

}  // namespace

// fmemopen gives no file descriptor, which the scanner reads through; write
// the text to a temporary file instead.
static FILE* file_with(const std::string& text) {
    // A file from tmpfile has no name to clean up and goes away when it is closed, which
    // read_file_text does after the run.
    FILE* file = std::tmpfile();
    // Written by length, not up to a terminator, so that texts with NUL bytes in them arrive
    // whole.
    std::fwrite(text.data(), 1, text.size(), file);
    // Needed between writing and reading the same stream: it takes the position back to the start
    // and flushes what was written.
    std::rewind(file);
    return file;
}

// scanner: the one the loop reads with in place of the program's, if any.
static loop_run read_file_text(const std::string& text, const scan_calls* scanner = nullptr) {
    // Runs the loop once over the text and gathers all it did. The loop works through globals (f1,
    // f2, output_file, horizon_name, output_flag) and the two vectors above, so each is set afresh
    // here and no run sees what an earlier one left.
    loop_run run;
    calls.clear();
    segments.clear();
    output_flag = 0;
    f1 = file_with(text);
    char* listing_text = nullptr;
    size_t listing_size = 0;
    // The stream allocates the buffer itself and brings listing_text and listing_size up to date
    // on a flush or a close, not on each write.
    f2 = open_memstream(&listing_text, &listing_size);
    output_file = 1;
    // This name is what the expected messages begin with, as in "h.hor:5:".
    horizon_name = "h.hor";
    testing::internal::CaptureStderr();
    // A copy, since recorders is constexpr and the scanner differs from run to run.
    record_calls calls_set = recorders;
    calls_set.scanner = scanner;
    // Set just around read_horizons and withdrawn right after it, as calls_set is a local of this
    // function and other tests in the process must not get the recorders.
    record_calls_with(&calls_set);
    horizons_read read = read_horizons(&run.v_zero, &run.k);
    record_calls_with(nullptr);
    run.errors = testing::internal::GetCapturedStderr();
    // A failure is told apart by how far the reading came: with the header read, the records broke
    // off; without it, nothing could be drawn at all.
    run.status = read.outcome.ok()  ? horizons_complete
                 : read.header_read ? horizons_cut_short
                                    : horizons_unreadable;
    // The outcome's message has neither the program's name nor a line end. Both are added here,
    // after anything captured from stderr, so run.errors holds the two together.
    if (!read.outcome.ok())
        run.errors += "hzplot: " + read.outcome.message + "\n";  // as main says it
    std::fclose(f1);
    // Has to come before the listing is read: until the memory stream is flushed or closed, its
    // pointer and size may be out of date.
    EXPECT_TRUE(listing_close().ok());
    run.listing.assign(listing_text, listing_size);
    // The buffer of open_memstream is allocated with malloc and belongs to the caller; run.listing
    // holds its own copy by now.
    std::free(listing_text);
    run.calls = calls;
    return run;
}

// A segment joins each pick to the one before it in the same horizon, so three picks give two rays
// and two picks give one. None runs from (500, 1.25) to (100, 2.0), across the start record. The
// listing has a separator for each start record and one end line.
TEST(record_loop, two_horizons_give_segments_in_file_order) {
    loop_run run = read_file_text(std::string(header) +
                                  "1 0 0\n0 0 1.0\n0 250 1.1\n0 500 1.25\n"
                                  "1 0 0\n0 100 2.0\n0 300 2.2\n-1 0 0\n");
    EXPECT_EQ(run.status, horizons_complete);
    EXPECT_EQ(run.v_zero, 2000.0f);
    EXPECT_EQ(run.k, 0.5f);
    EXPECT_EQ(run.calls, (std::vector<std::string>{
                             screen,
                             "ray 0 1 250 1.1 2000 0.5 flag 1",
                             "ray 250 1.1 500 1.25 2000 0.5 flag 0",
                             "ray 100 2 300 2.2 2000 0.5 flag 1",
                         }));
    EXPECT_EQ(run.listing, "0  0  0.0\n0  0  0.0\n-1  0  0.0\n");
    EXPECT_EQ(run.errors, "");
}

// A scanner that hands out the tokens of a table, whatever the file holds:
// token i is on line 100 + i, and "?" is no number.
namespace table_scan {
// Filled by the test before the run; the scanner's first function then sets next and last back to
// 0.
std::vector<std::string> tokens;
size_t next = 0;  // the token to hand out next
size_t last = 0;  // the token handed out last

// One body for the float, double and int32_t readers; the type pointed to decides what the number
// is cast to.
scan_result take(auto* value) {
    // Leaves last alone, so a line asked for after the end is that of the last token handed out.
    if (next == tokens.size()) return scan_end_of_data;
    // Moved on before the token is looked at, so that a "?" counts as handed out and the message
    // names its line.
    last = next++;
    if (tokens[last] == "?") return scan_not_a_number;
    *value = static_cast<std::remove_pointer_t<decltype(value)>>(std::stod(tokens[last]));
    return scan_number;
}

// Inside this namespace the name hides the vector of recorded calls. The function that takes a
// code and two floats at once answers false, so that the records reach the loop through the
// single-value readers above it, token by token.
constexpr scan_calls calls = {[](FILE*) { next = last = 0; },
                              [](float* value) { return take(value); },
                              [](double* value) { return take(value); },
                              [](int32_t* value) { return take(value); },
                              [](int32_t*, float*, float*) { return false; },
                              [] { return static_cast<long>(100 + last); },
                              [] { return "\"?\""; },
                              [] { return 0; }};
}  // namespace table_scan

TEST(record_loop, a_scanner_set_reads_the_header_and_records_and_says_where_they_break) {
    table_scan::tokens = {"2000", "0.5", "8000", "10000", "0",   "4",   "1", "0",   "0",
                          "0",    "0",   "1",    "0",     "250", "1.1", "0", "500", "?"};
    // The file's text holds no number, so a loop that read it in place of the table would fail at
    // the velocity line.
    loop_run run = read_file_text("not read\n", &table_scan::calls);
    EXPECT_EQ(run.status, horizons_cut_short);
    EXPECT_EQ(run.v_zero, 2000.0f);
    EXPECT_EQ(run.k, 0.5f);
    EXPECT_EQ(run.calls, (std::vector<std::string>{screen, "ray 0 1 250 1.1 2000 0.5 flag 1"}));
    EXPECT_EQ(run.listing, "0  0  0.0\n-1  0  0.0\n");
    EXPECT_EQ(run.errors,
              "hzplot: h.hor:117: \"?\" is not a number (expected the t of a record); the records "
              "from here on are not read\n");
}

// The calls a run makes: set_screen with the header's extents, then the rays.
std::vector<std::string> screen_then(const std::vector<std::string>& rays) {
    // A local that hides the global vector of the same name; the recorded calls are not touched.
    std::vector<std::string> calls{screen};
    calls.insert(calls.end(), rays.begin(), rays.end());
    return calls;
}

// Records that end properly, with the rays and the listing they should give.
struct loop_case {
    const char* what;
    const char* records;  // after the header
    std::vector<std::string> rays;
    const char* listing;
    // Has googletest show the case by its description instead of the bytes of the struct.
    friend void PrintTo(const loop_case& c, std::ostream* os) { *os << c.what; }
};

class record_cases : public testing::TestWithParam<loop_case> {};

// The empty list of errors matters as much as the calls: none of these records, odd as some are,
// may bring a message.
TEST_P(record_cases, calls_and_listing) {
    const loop_case& c = GetParam();
    loop_run run = read_file_text(std::string(header) + c.records);
    EXPECT_EQ(run.status, horizons_complete) << c.what;
    EXPECT_EQ(run.calls, screen_then(c.rays)) << c.what;
    EXPECT_EQ(run.listing, c.listing) << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
}

// Named for the lines "0  0  0.0", one for each start record; the end line "-1  0  0.0" comes last
// in both.
const char* one_separator = "0  0  0.0\n-1  0  0.0\n";
const char* two_separators = "0  0  0.0\n0  0  0.0\n-1  0  0.0\n";

// The numbers in a start record are not a pick: "1 7 7" adds no point. Separators follow start
// records, not horizons, so two starts in a row list two and a horizon opened by a bare point
// lists none. The stray code 65536 is 2 to the 16th, which would pass for the point code 0 if it
// were cut to 16 bits. In the case with comments, "0 9 9" after "#x" must not be taken for a
// point.
INSTANTIATE_TEST_SUITE_P(
    record_loop, record_cases,
    testing::Values(loop_case{"a single-point horizon gives no segment",
                              "1 0 0\n0 5 1\n-1 0 0\n",
                              {},
                              one_separator},
                    loop_case{"two start records: the horizon begins after the second",
                              "1 0 0\n1 7 7\n0 1 1\n0 2 2\n-1 0 0\n",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              two_separators},
                    loop_case{"stray codes between points are skipped",
                              "1 0 0\n0 1 1\n2 9 9\n-2 9 9\n65536 9 9\n0 2 2\n-1 0 0\n",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              one_separator},
                    loop_case{"a start record mid-horizon ends it",
                              "1 0 0\n0 1 1\n0 2 2\n1 0 0\n0 3 3\n0 4 4\n-1 0 0\n",
                              {"ray 1 1 2 2 2000 0.5 flag 1", "ray 3 3 4 4 2000 0.5 flag 1"},
                              two_separators},
                    loop_case{"a point before any start record opens a horizon",
                              "0 1 1\n0 2 2\n-1 0 0\n",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              "-1  0  0.0\n"},
                    loop_case{"several records on a line",
                              "1 0 0 0 1 1 0 2 2 0 3 3 -1 0 0",
                              {"ray 1 1 2 2 2000 0.5 flag 1", "ray 2 2 3 3 2000 0.5 flag 0"},
                              one_separator},
                    loop_case{"one number per line, CRLF line ends",
                              "1\r\n0\r\n0\r\n0\r\n1\r\n1\r\n0\r\n2\r\n2\r\n-1\r\n0\r\n0\r\n",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              one_separator},
                    loop_case{"equal x are handed over like any others",
                              "1 0 0\n0 1 1\n0 1 2\n-1 0 0\n",
                              {"ray 1 1 1 2 2000 0.5 flag 1"},
                              one_separator},
                    loop_case{"nothing after the end record is read, however broken",
                              "1 0 0\n0 1 1\n0 2 2\n-1 garbage\n0 3 3\n\x01\x02",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              one_separator},
                    loop_case{"an end record may stop after its code",
                              "1 0 0\n0 1 1\n0 2 2\n-1",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              one_separator},
                    loop_case{"Ctrl-Z after the end record",
                              "1 0 0\n0 1 1\n0 2 2\n-1 0 0\r\n\x1a junk",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              one_separator},
                    loop_case{"the first record is the end record", "-1 0 0\n", {}, "-1  0  0.0\n"},
                    loop_case{"comments where records begin, to their line ends",
                              "# before\n1 0 0 # opens\n0 1 1\n#\r\n0 2 2\t#x 0 9 9\n-1 0 0\n",
                              {"ray 1 1 2 2 2000 0.5 flag 1"},
                              one_separator},
                    loop_case{"signs, fractions and exponents",
                              "+1 0 0\n0 -1.5e2 .25\n0 +2. 2.5E-1\n-1 0 0\n",
                              {"ray -150 0.25 2 0.25 2000 0.5 flag 1"},
                              one_separator}));

// records is a std::string because one case holds a NUL byte. message starts at the line number;
// the test puts the program's and the file's name before it.
struct broken_case {
    const char* what;
    std::string records;
    std::vector<std::string> rays;
    const char* message;
    friend void PrintTo(const broken_case& c, std::ostream* os) { *os << c.what; }
};

class broken_records : public testing::TestWithParam<broken_case> {};

// Data that breaks off ends the loop as an end record would, with a message.
TEST_P(broken_records, end_the_loop_with_a_message) {
    const broken_case& c = GetParam();
    loop_run run = read_file_text(std::string(header) + c.records);
    EXPECT_EQ(run.status, horizons_cut_short) << c.what;
    EXPECT_EQ(run.calls, screen_then(c.rays)) << c.what;
    // The end line is written although no end record was read, so a listing cut short still closes
    // as a whole one does.
    EXPECT_EQ(run.listing, "0  0  0.0\n-1  0  0.0\n") << c.what;
    EXPECT_EQ(run.errors, std::string("hzplot: h.hor:") + c.message + "\n") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    record_loop, broken_records,
    testing::Values(
        broken_case{"no end record",
                    "1 0 0\n0 1 1\n0 2 2\n",
                    {"ray 1 1 2 2 2000 0.5 flag 1"},
                    "5: the data ends before the end record (-1 0 0)"},
        broken_case{"a record cut short",
                    "1 0 0\n0 1 1\n0 2 2\n0 3",
                    {"ray 1 1 2 2 2000 0.5 flag 1"},
                    "6: the data ends in the middle of a record, before the end record (-1 0 0)"},
        broken_case{"a word where a number belongs",
                    "1 0 0\n0 1 1\n0 2 two\n0 3 3\n-1 0 0\n",
                    {},
                    "5: \"two\" is not a number (expected the t of a record); the records from "
                    "here on are not read"},
        broken_case{"NUL bytes",
                    std::string("1 0 0\n0 1 1\n0 \0 1\n-1 0 0\n", 25),
                    {},
                    "5: \"\\x00\" is not a number (expected the x of a record); the records "
                    "from here on are not read"},
        broken_case{"a value beyond single precision",
                    "1 0 0\n0 1 1\n0 2 1e39\n-1 0 0\n",
                    {},
                    "5: \"1e39\" is not a number (expected the t of a record); the records from "
                    "here on are not read"},
        broken_case{"inf",
                    "1 0 0\n0 1 1\n0 inf 1\n-1 0 0\n",
                    {},
                    "5: \"inf\" is not a number (expected the x of a record); the records from "
                    "here on are not read"},
        broken_case{"nan",
                    "1 0 0\n0 1 1\n0 1 nan\n-1 0 0\n",
                    {},
                    "5: \"nan\" is not a number (expected the t of a record); the records from "
                    "here on are not read"},
        broken_case{"hexadecimal",
                    "1 0 0\n0 1 1\n0 0x10 1\n-1 0 0\n",
                    {},
                    "5: \"0x10\" is not a number (expected the x of a record); the records from "
                    "here on are not read"},
        broken_case{"a fraction as record code",
                    "1 0 0\n0 1 1\n1.0 2 2\n-1 0 0\n",
                    {},
                    "5: \"1.0\" is not a number (expected a record code); the records from "
                    "here on are not read"},
        broken_case{"a # where the x of a record belongs is no comment",
                    "1 0 0\n0 1 1\n0 #2 2\n-1 0 0\n",
                    {},
                    "5: \"#2\" is not a number (expected the x of a record); the records from "
                    "here on are not read"},
        broken_case{"a Ctrl-Z in a comment ends the data",
                    "1 0 0\n0 1 1\n0 2 2\n# note \x1a\n-1 0 0\n",
                    {"ray 1 1 2 2 2000 0.5 flag 1"},
                    "6: the data ends before the end record (-1 0 0)"},
        broken_case{"Ctrl-Z before the end record",
                    "1 0 0\n0 1 1\n0 2 2\x1a\n-1 0 0\n",
                    {"ray 1 1 2 2 2000 0.5 flag 1"},
                    "5: the data ends before the end record (-1 0 0)"}));

// A comment block before the velocity line, comments between the header's
// lines, and names on the line before a start record, the command line's
// winning; a name anywhere else names nothing.
TEST(record_loop, comments_are_passed_over_and_names_kept) {
    // The name before the velocity line belongs to no horizon, and the blank line after "too far"
    // parts that name from its start record. The first name has extra blanks around it and the
    // third a carriage return after it, to be trimmed, while the two bytes of the accented letter
    // must stay.
    const std::string text =
        "# line 12\r\n# name: not a horizon\n2000 0.5 # v0 k\n# extents\n8000 10000 0 4\n"
        "# name:  Top Chalk \xC3\xA9 \n1 0 0\n0 1 1\n0 2 2\n# name: too far\n\n1 0 0\n0 3 3\n"
        "# name: Third\r\n1 0 0\n0 5 5\n0 6 6\n-1 0 0\n";
    loop_run run = read_file_text(text);
    EXPECT_EQ(run.status, horizons_complete);
    // The second horizon has a single point and so no ray, yet it keeps its place in the list of
    // names.
    EXPECT_EQ(run.calls,
              screen_then({"ray 1 1 2 2 2000 0.5 flag 1", "ray 5 5 6 6 2000 0.5 flag 1"}));
    EXPECT_EQ(horizon_names(), (std::vector<std::string>{"Top Chalk \xC3\xA9", "", "Third"}));
    // Horizons are numbered from 1 here; a number past the last one gives an empty name, not an
    // error.
    EXPECT_EQ(horizon_name_of(3), "Third");
    EXPECT_EQ(horizon_name_of(4), "");
    // An empty name given leaves the file's own in place, "B" fills the gap of the second horizon
    // and "C" replaces "Third".
    horizon_names_given({"", "B", "C"});
    // What the run returns is not needed: the names are kept outside it and asked for below.
    read_file_text(text);
    EXPECT_EQ(horizon_names(), (std::vector<std::string>{"Top Chalk \xC3\xA9", "B", "C"}));
    // The given names outlast a run, so they are taken back for the tests that follow in the same
    // process.
    horizon_names_given({});
}

// Too small is not an error, unlike too large: 1e-50 lies below the smallest float above zero,
// about 1.4e-45, and becomes 0, while -1e-40 still fits as a subnormal number and must not be
// flushed to zero.
TEST(record_loop, a_tiny_number_reads_as_its_nearest_float) {
    loop_run run = read_file_text("1e-50 -1e-40\n1 1 0 1\n-1 0 0\n");
    EXPECT_EQ(run.status, horizons_complete);
    EXPECT_EQ(run.v_zero, 0.0f);
    EXPECT_EQ(run.k, -1e-40f);
}

// Each case breaks at another place, from an empty file to the last number of the extents, and the
// message names both the line and the number expected there. 1e400 is too large even for a double.
TEST(record_loop, an_unreadable_header_stops_before_set_screen) {
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"",
         "hzplot: h.hor:1: cannot read the velocity line: the data ends where v_zero "
         "belongs; it must hold v_zero and k, such as \"2000 0.5\"\n"},
        {"2000\n",
         "hzplot: h.hor:1: cannot read the velocity line: the data ends where k "
         "belongs; it must hold v_zero and k, such as \"2000 0.5\"\n"},
        {"2000 fast\n8000 10000 0 4\n",
         "hzplot: h.hor:1: cannot read the velocity line: \"fast\" is not a number (expected "
         "k); it must hold v_zero and k, such as \"2000 0.5\"\n"},
        {"2000 0.5\n8000 10000 0 4s\n",
         "hzplot: h.hor:2: cannot read the extents line: \"4s\" is not a number (expected "
         "t_max); it must hold z_max x_max top_left t_max, such as \"8000 10000 0 4\"\n"},
        {"2000 0.5\n1e400 1 0 4\n",
         "hzplot: h.hor:2: cannot read the extents line: \"1e400\" is not a number (expected "
         "z_max); it must hold z_max x_max top_left t_max, such as \"8000 10000 0 4\"\n"},
    };
    for (const auto& c : cases) {
        loop_run run = read_file_text(c.text);
        EXPECT_EQ(run.status, horizons_unreadable) << c.text;
        // Also holds where only t_max is bad: the whole header has to be read before set_screen is
        // called.
        EXPECT_TRUE(run.calls.empty()) << c.text;
        EXPECT_EQ(run.errors, c.message);
    }
}

// The header and a start record are good, so the run counts as cut short and not as unreadable.
TEST(record_loop, binary_data_ends_at_once) {
    std::string noise(1 << 20, '\0');
    // A fixed pattern of a million bytes, the same on every run. The first is 0 and the second 989
    // cut to its low byte, 221, so no number opens the noise.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);
    loop_run run = read_file_text(std::string(header) + "1 0 0\n" + noise);
    EXPECT_EQ(run.status, horizons_cut_short);
    // The rest of the message quotes bytes of the noise and is left open.
    EXPECT_NE(run.errors.find("is not a number"), std::string::npos) << run.errors;
}

// Records of every shape, over many read blocks, give the picks strtof gives
// and the right line numbers: short decimals in plain records are read in one
// pass, everything else token by token, and a record may run across the end
// of a block.
TEST(record_loop, records_of_every_shape_read_as_strtof_reads_them) {
    // A fixed seed, and a generator whose sequence the standard lays down, so a failure comes back
    // with the same text.
    std::mt19937 random(11);
    // Seven spellings that all mean 0, a point; the plain one is there four times so that most
    // points take the common form.
    const char* codes[] = {"0", "0", "0", "0", "00", "+0", "-0"};
    // Some blanks hold no line end, one holds two, so records share lines or spread over several.
    const char* blanks[] = {" ", " ", "  ", "\t", "\r\n", "\n", " \n\n"};
    std::string text = header;
    // The line on which the next character will stand; header has taken up the first two.
    long line = 3;
    auto add_blank = [&] {
        std::string blank = blanks[random() % 7];
        // Counts line feeds, so "\r\n" is one line and " \n\n" is two.
        for (char c : blank) line += c == '\n';
        text += blank;
    };
    // Makes a token of up to ten digits with an optional sign, point and exponent. The largest is
    // below 1e20 and the smallest above zero is 1e-20, both well within a float, so none of them
    // is refused as out of range.
    auto number = [&] {
        char token[64];
        int n = 0;
        unsigned sign = random() % 4;
        if (sign == 0) token[n++] = '-';
        if (sign == 1) token[n++] = '+';
        int digits = 1 + static_cast<int>(random() % 10);
        // At 0 the token begins with the point, as in ".25". When it equals digits the loop below
        // does not get there, and the number has no point at all.
        int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) token[n++] = '.';
            token[n++] = static_cast<char>('0' + random() % 10);
        }
        if (random() % 10 == 0)
            n += std::snprintf(token + n, 16, "e%d", static_cast<int>(random() % 20) - 10);
        return std::string(token, static_cast<size_t>(n));
    };
    std::vector<std::array<float, 4>> want;
    float previous_x = 0, previous_t = 0;
    // True from the outset because the text may begin with a point and no start record; such a
    // point opens a horizon all the same.
    bool first = true;
    for (int i = 0; i < 40000; ++i) {
        // About one record in fifty opens a new horizon.
        bool start = random() % 50 == 0;
        text += start ? "1" : codes[random() % 7];
        std::string x = number(), t = number();
        add_blank();
        text += x;
        add_blank();
        text += t;
        add_blank();
        // The two numbers of a start record are written to the text but make no pick; the next
        // point begins afresh.
        if (start) {
            first = true;
            continue;
        }
        float xv = std::strtof(x.c_str(), nullptr), tv = std::strtof(t.c_str(), nullptr);
        // The loop's rule told over again: a point gives a segment with the one before it unless
        // it is the first of its horizon.
        if (!first) want.push_back({previous_x, previous_t, xv, tv});
        first = false;
        previous_x = xv;
        previous_t = tv;
    }
    // Ends the data with a broken record. Its line number comes out right only if every line end
    // in the text before it was counted.
    text += "0 1.5 x1\n";
    loop_run run = read_file_text(text);
    EXPECT_EQ(run.status, horizons_cut_short);
    // Stops the test when the counts differ, as the loop below uses one index for both vectors.
    ASSERT_EQ(segments.size(), want.size());
    // The bytes are compared, not the values, so that -0 and 0 count as different and the last bit
    // has to agree with strtof.
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(std::memcmp(&segments[i], &want[i], sizeof want[i]), 0) << "segment " << i;
    EXPECT_EQ(run.errors, "hzplot: h.hor:" + std::to_string(line) +
                              ": \"x1\" is not a number (expected the t of a record); the "
                              "records from here on are not read\n");
}
