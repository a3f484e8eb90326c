// The command line and the run sequence, through the built program: exact
// bytes on both streams and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace {

const std::string& usage = usage_text;
const std::string& prompt = listing_prompt;
// The path starts at the source directory because most runs below work in a new temporary
// directory, where a bare file name would not find the example.
const std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor";

// One row of the table: what to run, what to type at it, and both streams in full with the status.
// Rows are filled by position, so the order of these fields matters to them; a new field belongs
// at the end with a default, as not_created has, so that existing rows still compile.
struct command_case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    int status;
    const char* not_created = nullptr;  // a file the run must not leave behind
    // GoogleTest finds this function by argument-dependent lookup and prints the case by its
    // label; without it a failure would show the raw bytes of the struct.
    friend void PrintTo(const command_case& c, std::ostream* os) { *os << c.what; }
};

class command_line : public testing::TestWithParam<command_case> {};

// Each case runs in a directory of its own, so an out.lst made by one case cannot change the
// result of another. The checks are EXPECT, not ASSERT, so a difference on one stream does not
// hide the other or the status.
TEST_P(command_line, streams_and_status) {
    const command_case& c = GetParam();
    std::string dir = make_temp_dir();
    run_result r = run_hzplot(c.args, {.input = c.input, .directory = dir});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.not_created != nullptr) {
        EXPECT_FALSE(file_exists(dir + "/" + c.not_created)) << c.what;
    }
}

// Status 2 goes with the usage text, 1 with a run that failed, and 0 with a run that left at most
// a note on the error stream. For example, -t -u -m are valid switches but one too many, so usage
// and 2; -t -x has one valid switch, so a note and 0. The name with a NUL byte is built with its
// length, 8, since the constructor from a plain literal would stop after "a"; that shortened name
// is also the file that must not appear.
INSTANTIATE_TEST_SUITE_P(
    run_sequence, command_line,
    testing::Values(
        command_case{"no arguments", {}, "", "", usage, 2},
        command_case{"only a file name", {example}, "", "", usage, 2},
        command_case{"three switches, all valid", {example, "-t", "-u", "-m"}, "", "", usage, 2},
        command_case{"a missing file is reported before bad switches",
                     {"nowhere.hor", "-x", "-y"},
                     "",
                     "",
                     "\nCan't open nowhere.hor\n",
                     1},
        command_case{"a directory is no horizon file", {"/", "-t"}, "", "", "\nCan't open /\n", 1},
        command_case{"an endless file of NUL bytes",
                     {"/dev/zero", "-t"},
                     "",
                     "",
                     "hzplot: /dev/zero:1: cannot read the velocity line: \"\\x00\\x00\\x00\\x00"
                     "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                     "\\x00\\x00\\x00\\x00...\" is not a number (expected v_zero); it must hold "
                     "v_zero and k, such as \"2000 0.5\"\n",
                     1},
        command_case{"-o alone gets the usage and no prompt", {example, "-o"}, "", "", usage, 2},
        command_case{"after --, --help is a file name",
                     {"--", "--help", "-t"},
                     "",
                     "",
                     "\nCan't open --help\n",
                     1},
        command_case{"after --, --version is a file name",
                     {"--", "--version", "-t"},
                     "",
                     "",
                     "\nCan't open --version\n",
                     1},
        command_case{
            "--HELP is no help", {"--HELP"}, "", "", "hzplot: unknown option --HELP\n" + usage, 2},
        command_case{"capitals are not switches", {example, "-T"}, "", "", usage, 2},
        command_case{"an unknown switch beside -t is ignored, and said to be",
                     {example, "-t", "-x"},
                     "",
                     "",
                     "hzplot: \"-x\" is not a switch; ignored\n",
                     0},
        command_case{"a second horizon file is ignored, and said to be",
                     {example, "t\xC3\xA9st.hor", "-t"},
                     "",
                     "",
                     "hzplot: \"t\\xC3\\xA9st.hor\" is not a switch; ignored (one horizon file "
                     "a run)\n",
                     0},
        command_case{"-t twice: no listing", {example, "-t", "-t"}, "", "", "", 0},
        command_case{"two representations", {example, "-m", "-u"}, "", "", two_horizons_note, 0},
        command_case{"-o first", {example, "-o", "-t"}, "out.lst\n", prompt, "", 0},
        command_case{"an empty name at the prompt",
                     {example, "-t", "-o"},
                     "\n",
                     prompt,
                     "\nCan't open  to write data\nhzplot: \"\": No such file or directory\n",
                     1},
        command_case{"a name that cannot be created",
                     {example, "-t", "-o"},
                     "no/such/dir.lst\n",
                     prompt,
                     "\nCan't open no/such/dir.lst to write data\n"
                     "hzplot: \"no/such/dir.lst\": No such file or directory\n",
                     1},
        command_case{"a directory at the prompt",
                     {example, "-t", "-o"},
                     "/\n",
                     prompt,
                     "\nCan't open / to write data\nhzplot: \"/\": Is a directory\n",
                     1},
        command_case{"a name with a NUL byte, which would name the file before it",
                     {example, "-t", "-o"},
                     std::string("a\0b.lst\n", 8),
                     prompt,
                     "hzplot: the name typed for the output file holds a NUL byte (after \"a\"): "
                     "give a name without one\n",
                     1,
                     "a"},
        command_case{"input ends at the prompt",
                     {example, "-t", "-o"},
                     "",
                     prompt,
                     "hzplot: no name for the output file: standard input ended at the prompt\n",
                     1}));

TEST(run_sequence, help_and_version_go_to_standard_output) {
    for (const char* help : {"--help", "-h"}) {
        run_result r = run_hzplot({help});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.err, "") << help;
        // The word is looked for exactly as spelt here: it serves as the mark of the short usage
        // text, which must not be printed in place of the help page.
        EXPECT_EQ(r.out.find("sommand"), std::string::npos) << help << ": no usage text";
        EXPECT_EQ(r.out.substr(0, 6), "Usage:") << help;
        for (const char* part : {"FILE SWITCH [SWITCH]",
                                 "-t ",
                                 "-u ",
                                 "-m ",
                                 "-o ",
                                 "--device=",
                                 "HZPLOT_DEVICE",
                                 "--screen=",
                                 "HZPLOT_SCREEN",
                                 "--palette=",
                                 "HZPLOT_PALETTE",
                                 "--threads=",
                                 "HZPLOT_THREADS",
                                 "--listing=FILE",
                                 "--no-wait",
                                 "--version",
                                 "SOURCE_DATE_EPOCH",
                                 "Exit status",
                                 "Examples",
                                 "man hzplot"})
            EXPECT_NE(r.out.find(part), std::string::npos) << help << ": " << part;
        // The condition sets end and the step moves start just past the newline, so end - start is
        // the length of one line in bytes without its newline: 79 passes, 80 fails.
        for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos;
             start = end + 1)
            EXPECT_LE(end - start, 79u) << help << ": " << r.out.substr(start, end - start);
    }
    run_result version = run_hzplot({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, "hzplot " HZPLOT_VERSION "\n");
    int major, minor, patch;
    char after;
    // sscanf returns how many fields it filled, and the trailing %c catches anything after the
    // third number: "1.2.3" gives 3, "1.2" gives 2 and "1.2.3x" gives 4, so only the exact
    // three-part form passes.
    EXPECT_EQ(std::sscanf(HZPLOT_VERSION, "%d.%d.%d%c", &major, &minor, &patch, &after), 3)
        << "three numbers: " << HZPLOT_VERSION;
}

// What --help and --version print is their whole result: a standard output
// that cannot take it, or that was closed when the run started, fails them.
// So does a closed one for an image or a listing that would go there, before
// anything is written.
TEST(run_sequence, runs_for_standard_output_fail_where_it_cannot_take_them) {
    // This has to happen in the child, since closing descriptor 1 here would silence the test
    // program itself. POSIX gives the next open() the lowest unused descriptor, so a file the run
    // opens could then land on 1 and receive what was meant for standard output.
    const auto closed = [] { close(1); };
    struct {
        const char* what;
        std::vector<std::string> args;
        std::function<void()> in_child;
        const char* reason;
        std::string input = "";
    } cases[] = {
        {"closed", {"--help"}, closed, "Bad file descriptor"},
        {"closed", {"--version"}, closed, "Bad file descriptor"},
        {"a full disk",
         {"--help"},
         [] {
             // /dev/full opens normally and fails each write with ENOSPC, so the error turns up
             // only when output is written or flushed. If the setup itself fails, _exit ends the
             // child without flushing stdio buffers inherited from the parent, and 125 cannot be
             // mistaken for the expected status 1.
             const int full = open("/dev/full", O_WRONLY);
             if (full < 0 || dup2(full, 1) != 1) _exit(125);
         },
         "No space left on device"},
        {"closed", {example, "-m", "--device=png:-"}, closed, "Bad file descriptor"},
        {"closed", {example, "-m", "--device=pdf:-"}, closed, "Bad file descriptor"},
        {"closed", {example, "-m", "--listing=-"}, closed, "Bad file descriptor"},
        {"closed", {example, "-m", "-o"}, closed, "Bad file descriptor", "-\n"},
    };
    for (const auto& c : cases) {
        const std::string how = c.args.back() + ", standard output " + c.what;
        const run_result r = run_hzplot(
            c.args,
            {.input = c.input, .env = {{"HZPLOT_DEVICE", "memory"}}, .in_child = c.in_child});
        EXPECT_EQ(r.status, 1) << how;
        EXPECT_EQ(r.err, std::string("hzplot: cannot write to standard output: ") + c.reason + "\n")
            << how;
    }
}

TEST(run_sequence, typed_names_are_taken_as_typed) {
    // The pairs cover what is taken off and what is kept: "crlf.lst\r\n" loses both line-end
    // bytes, " blank.lst" keeps its leading space, and a name ended by the end of the input
    // instead of a newline still counts. The name of 200 characters stays under the 255 bytes that
    // common file systems allow for one component.
    struct {
        std::string typed;
        std::string file;
    } cases[] = {
        {"listing-of-19-chars\n", "listing-of-19-chars"},
        {"crlf.lst\r\n", "crlf.lst"},
        {" blank.lst\n", " blank.lst"},
        {"no-line-end.lst", "no-line-end.lst"},
        {std::string(200, 'n') + "\n", std::string(200, 'n')},
    };
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        run_result r = run_hzplot({example, "-t", "-o"}, {.input = c.typed, .directory = dir});
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_TRUE(file_exists(dir + "/" + c.file)) << c.file;
    }
}

// A setting the plot cannot take fails before the prompt; a device that does
// not start, or an image that would overwrite the listing by any name, after
// it. Either way the listing keeps what it held, since it is emptied only once
// the graphics have started.
TEST(run_sequence, graphics_failures_keep_the_listing) {
    // An image that would overwrite the horizon file can be refused before the prompt, as both
    // names are known at the start; one that would overwrite the listing can be refused only once
    // a listing name is typed. The window case clears both display variables, so it fails the same
    // way on a machine that has a display.
    struct {
        std::vector<std::pair<std::string, std::string>> env;
        std::string err;
        bool prompted;
    } cases[] = {
        {{{"HZPLOT_DEVICE", "none"}}, "No graphics hardware detected !\n", true},
        {{{"HZPLOT_DEVICE", "plotter"}},
         "initgraph error: Device driver file not found (plotter).\n",
         false},
        {{{"HZPLOT_SCREEN", "640x"}},
         "initgraph error: Invalid screen size \"640x\" in HZPLOT_SCREEN "
         "(expected WIDTHxHEIGHT, each 1 to 16384, such as 640x480).\n",
         false},
        {{{"HZPLOT_PALETTE", "papr"}},
         "initgraph error: Invalid palette \"papr\" in HZPLOT_PALETTE (expected screen or "
         "paper).\n",
         false},
        {{{"SOURCE_DATE_EPOCH", "x"}},
         "hzplot: SOURCE_DATE_EPOCH \"x\" is not a time the date stamp can show: give whole "
         "seconds since 1970 in digits, at most 253402300799 (the end of 9999 UTC), or leave it "
         "empty for the clock\n",
         false},
        {{{"HZPLOT_DEVICE", "png:two_horizons.hor"}},
         "initgraph error: the image \"two_horizons.hor\" would overwrite the horizon file "
         "\"two_horizons.hor\".\n",
         false},
        {{{"HZPLOT_DEVICE", "window"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         "initgraph error: cannot open a window: no display (neither DISPLAY nor "
         "WAYLAND_DISPLAY is set).\n",
         true},
        {{{"HZPLOT_DEVICE", "png:/nonexistent/x.png"}},
         "initgraph error: cannot write the image \"/nonexistent/x.png\": No such file or "
         "directory.\n",
         true},
        {{{"HZPLOT_DEVICE", "png:./out.lst"}},
         "initgraph error: the image \"./out.lst\" would overwrite the listing \"out.lst\".\n",
         true},
        {{{"HZPLOT_DEVICE", "png:hard.png"}},
         "initgraph error: the image \"hard.png\" would overwrite the listing \"out.lst\".\n",
         true},
        {{{"HZPLOT_FIGURE", "report"}, {"HZPLOT_DEVICE", "pdf:out.lst"}},
         "initgraph error: the image \"out.lst\" would overwrite the listing \"out.lst\".\n",
         true},
    };
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/two_horizons.hor", read_file(example));
        write_file(dir + "/out.lst", "an earlier listing\n");
        // A hard link is a second name for the same file, with no link to resolve: comparing
        // spellings or resolved paths would miss that hard.png is out.lst, and only the file's
        // identity (device and inode) shows it. ASSERT stops the test if the link cannot be made,
        // since the hard.png case would then check nothing.
        ASSERT_EQ(link((dir + "/out.lst").c_str(), (dir + "/hard.png").c_str()), 0);
        run_options options{.input = "out.lst\n", .env = c.env, .directory = dir};
        run_result r = run_hzplot({"two_horizons.hor", "-u", "-o"}, options);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, c.prompted ? prompt : "") << c.err;
        EXPECT_EQ(read_file(dir + "/out.lst"), "an earlier listing\n") << c.err;
    }
}

// A file-size limit (ulimit -f) makes writes fail with EFBIG instead of
// killing the run: both files are reported, and no temporary image is left.
TEST(run_sequence, a_file_size_limit_is_a_failed_write) {
    std::string dir = make_temp_dir();
    std::string data = "2000 0.5\n8000 10000 0 4\n1 0 1\n";
    // The points run from "0 0 1.0" to "0 9995 1.1" (1999 % 9 is 1), inside the extents x_max
    // 10000 and t_max 4. Their number is what counts: it makes the listing outgrow the 8192 bytes
    // allowed below.
    for (int i = 0; i < 2000; ++i)
        data += "0 " + std::to_string(i * 5) + " 1." + std::to_string(i % 9) + "\n";
    write_file(dir + "/big.hor", data + "-1 0 0\n");
    const run_result r =
        run_hzplot({"big.hor", "-m", "-o"}, {.input = "out.lst\n",
                                             .env = {{"HZPLOT_DEVICE", "pdf:out.pdf"}},
                                             .directory = dir,
                                             .in_child = [] {
                                                 // Both the soft and the hard limit are set, in the
                                                 // child alone, so the test program can still write
                                                 // its own files. Going over the limit raises
                                                 // SIGXFSZ, whose default action ends the process; a
                                                 // write returns EFBIG to the program only if that
                                                 // signal does not end it first.
                                                 const rlimit limit{8192, 8192};
                                                 setrlimit(RLIMIT_FSIZE, &limit);
                                             }});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "hzplot: cannot write the listing \"out.lst\": File too large\n"
              "hzplot: cannot write the image \"out.pdf\": File too large\n" +
                  clamp_note(1999, 1999));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared. The
    // expected list has no out.pdf: an image that fails leaves no file, while a listing that fails
    // stays.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"big.hor", "out.lst"}));
    // The listing holds the whole lines that fitted.
    const std::string listing = read_file(dir + "/out.lst");
    EXPECT_GT(listing.size(), 7000u);
    EXPECT_EQ(listing.back(), '\n');
}

TEST(run_sequence, the_default_device_writes_the_image_and_says_where) {
    std::string dir = make_temp_dir();
    // The variable is set but empty, which selects the default device. The horizon file is in the
    // source tree, yet the image is expected in the working directory, under the stem of the
    // input's name.
    run_result r = run_hzplot({example, "-t"}, {.env = {{"HZPLOT_DEVICE", ""}}, .directory = dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "hzplot: plot written to two_horizons.png\n");
    EXPECT_TRUE(file_exists(dir + "/two_horizons.png"));
}

TEST(run_sequence, broken_data_completes_the_run_with_status_1) {
    std::string dir = make_temp_dir();
    // The data stops after its fifth line, which is why the message says cut.hor:5. The run still
    // goes on to the end: the listing expected below has both points and a closing "-1  0  0.0"
    // line, though the input has no end record.
    write_file(dir + "/cut.hor", "2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 250 1.1\n");
    run_result r = run_hzplot({"cut.hor", "-t", "-o"}, {.input = "out.lst\n", .directory = dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hzplot: cut.hor:5: the data ends before the end record (-1 0 0)\n");
    EXPECT_EQ(read_file(dir + "/out.lst"), "0  0  0.0\n0.000  1.000\n250.000  1.100\n-1  0  0.0\n");
}

TEST(run_sequence, an_unreadable_header_ends_the_run) {
    std::string dir = make_temp_dir();
    write_file(dir + "/bad.hor", "2000 0.5\n8000 ten 0 4\n-1 0 0\n");
    run_result r = run_hzplot({"bad.hor", "-t"}, {.directory = dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "hzplot: bad.hor:2: cannot read the extents line: \"ten\" is not a number (expected "
              "x_max); it must hold z_max x_max top_left t_max, such as \"8000 10000 0 4\"\n");
}

// Extents the report figure cannot lay out end the run at the extents line,
// before any record is listed.
TEST(run_sequence, extents_the_report_figure_cannot_take_end_the_run_before_any_record) {
    std::string dir = make_temp_dir();
    // The second line reads z_max 8000, x_max 50, top_left 100, t_max 4, so the distance axis
    // would run from 100 back to 50. The file goes on with records, so an empty listing shows that
    // none of them was listed.
    write_file(dir + "/back.hor", "2000 0.5\n8000 50 100 4\n1 0 0\n0 60 1\n0 70 1.2\n-1 0 0\n");
    run_result r = run_hzplot(
        {"back.hor", "-m", "--listing=out.lst"},
        {.env = {{"HZPLOT_FIGURE", "report"}, {"HZPLOT_DEVICE", "pdf"}}, .directory = dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "hzplot: cannot lay out the report figure: the distance axis needs x_max greater "
              "than top_left\n");
    EXPECT_EQ(read_file(dir + "/out.lst"), "");
    EXPECT_FALSE(file_exists(dir + "/back.pdf"));
}

TEST(run_sequence, closed_standard_input_is_a_clear_error_at_the_prompt) {
    std::string dir = make_temp_dir();
    // The expected words are the same as for an empty input in the table above, not the "cannot
    // read standard input" form of the next test: an input closed from the start counts as one
    // that has ended.
    run_result r = run_hzplot({example, "-t", "-o"}, {.directory = dir, .close_input = true});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hzplot: no name for the output file: standard input ended at the prompt\n");
}

// A read error at the prompt is no end of the input: it says why.
TEST(run_sequence, a_failed_read_at_the_prompt_says_why) {
    // Each flag set gives a descriptor that opens well but cannot be read: read() on a directory
    // fails with EISDIR, and on a descriptor open only for writing with EBADF.
    struct {
        const char* what;
        int flags;
        std::string err;
    } cases[] = {
        {"standard input a directory", O_RDONLY | O_DIRECTORY, "Is a directory"},
        {"standard input open only for writing", O_WRONLY, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        const char* path = (c.flags & O_DIRECTORY) != 0 ? "/" : "/dev/null";
        int flags = c.flags;
        run_result r = run_hzplot({example, "-t", "-o"}, {.in_child = [path, flags] {
                                      // The new descriptor must replace standard input after
                                      // run_hzplot has set up its own, or the run would read that
                                      // instead. Status 125 marks a failed setup, apart from the 1
                                      // expected below.
                                      int fd = open(path, flags);
                                      if (fd < 0 || dup2(fd, 0) < 0) _exit(125);
                                  }});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(
            r.err,
            "hzplot: no name for the output file: cannot read standard input at the prompt: " +
                c.err + "\n")
            << c.what;
    }
}

// SOURCE_DATE_EPOCH is whole seconds in digits, up to the end of 9999;
// anything else fails the run at graphics start-up.
TEST(run_sequence, source_date_epoch_is_checked) {
    // The values stand on both sides of the limit: 253402300799 is the last second allowed and
    // 253402300800 the first refused. 12345678901234567890 is too big for a signed 64-bit number
    // but fits an unsigned one, and the long row of nines fits neither, so an overflow must not
    // wrap into range. "+5", " 5" and "12abc" are forms that strtoll would take, at least in part,
    // so its result alone could not refuse them.
    struct {
        std::string value;
        bool accepted;
    } cases[] = {
        {"", true},  // the clock
        {"0", true},
        {"253402300799", true},  // 9999-12-31 23:59:59 UTC
        {"253402300800", false},
        {"67768036191676799", false},
        {"12345678901234567890", false},
        {"99999999999999999999999999", false},
        {"abc", false},
        {"12abc", false},
        {"1e9", false},
        {"-1", false},
        {"+5", false},
        {" 5", false},
        {"5 ", false},
    };
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        run_result r = run_hzplot(
            {example, "-t", "-o"},
            {.input = "out.lst\n", .env = {{"SOURCE_DATE_EPOCH", c.value}}, .directory = dir});
        std::string err = c.accepted ? ""
                                     : "hzplot: SOURCE_DATE_EPOCH \"" + c.value +
                                           "\" is not a time the date stamp can show: give whole "
                                           "seconds since 1970 in digits, at most 253402300799 "
                                           "(the end of 9999 UTC), or leave it empty for the "
                                           "clock\n";
        EXPECT_EQ(r.err, err) << c.value;
        EXPECT_EQ(r.status, c.accepted ? 0 : 1) << c.value;
        EXPECT_EQ(read_file(dir + "/out.lst").empty(), !c.accepted) << c.value;
    }
}

TEST(run_sequence, a_listing_that_cannot_be_written_is_reported) {
    // /dev/full can be opened for writing, so the name is accepted at the prompt; the failure
    // comes from the writes, which is why the message is "cannot write" and not "Can't open".
    run_result r = run_hzplot({example, "-u", "-o"}, {.input = "/dev/full\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hzplot: cannot write the listing \"/dev/full\": No space left on device\n");
}

TEST(run_sequence, names_of_300_characters_are_accepted) {
    std::string dir = make_temp_dir();
    std::string long_dir = dir;
    // File systems limit one name, commonly to 255 bytes, so the length comes from three nested
    // directories: each adds a slash and 100 characters, 303 in all before the temporary directory
    // and the file name are counted. create_directory makes one level at a time, so each is made
    // before the next is added.
    for (int i = 0; i < 3; ++i) {
        long_dir += "/" + std::string(100, 'd');
        std::filesystem::create_directory(long_dir);
    }
    std::string horizon = long_dir + "/h.hor", listing = long_dir + "/l.lst";
    write_file(horizon, read_file(example));
    run_result r = run_hzplot({horizon, "-t", "-o"}, {.input = listing + "\n", .directory = dir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(horizon.size(), 300u);
    EXPECT_EQ(read_file(listing).substr(0, 10), "0  0  0.0\n");
}

TEST(run_sequence, closed_standard_input_ends_the_final_wait_at_once) {
    // The five-second limit turns a run that hangs at its final wait into a failure here, and
    // timed_out is checked on its own so that a hang is not reported merely as a wrong status.
    run_result r = run_hzplot({example, "-m"}, {.timeout_seconds = 5, .close_input = true});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
}

}  // namespace
