// Large horizon files are read by several threads: the listing, the image,
// the error stream and the status are those of the reading one by one, for
// files with every kind of trouble in them, with blocks small enough that
// records, numbers and line ends fall across block boundaries everywhere.
#include "app/reading/pipeline.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/reading/record_loop.h"
#include "app/records/horizon_names.h"
#include "app/run/run_sink.h"
#include "core/run_state.h"
#include "gfx/graphics.h"
#include "listing/listing.h"
#include "listing/rows.h"
#include "tests/run_binary.h"

namespace {

// A horizon file of records records: horizons of short decimals laid out in
// every way, and trouble added at the end.
std::string horizons(unsigned seed, int records, const std::string& trouble = "",
                     const char* velocity = "2000 0.5") {
    std::mt19937 random(seed);
    std::string text = std::string(velocity) + "\n8000 10000 0 4\n";
    const char* blanks[] = {" ", "  ", "\t", "\n", "\r\n", " \n\n"};
    double x = 100, t = 1.5;
    char record[80];
    for (int i = 0; i < records; ++i) {
        const unsigned kind = random() % 100;
        if (kind < 3) {
            text += "1 0 0";  // a new horizon
            x = 100 + random() % 9000;
            t = 0.5 + (random() % 300) / 100.0;
        } else {
            x += (random() % 2500) / 100.0 - 2;
            t += ((random() % 2001) / 1000.0 - 1) / 20;
            std::snprintf(record, sizeof record, kind < 6 ? "0 %.1f %.6f" : "0 %.2f %.4f", x, t);
            text += record;
        }
        text += blanks[random() % 6];
        if (random() % 4 == 0) text += "\n";
    }
    return text + trouble;
}

// The records of such a file alone, to follow others.
std::string more(unsigned seed, int records, const std::string& trouble = "") {
    const std::string text = horizons(seed, records, trouble);
    return text.substr(text.find('\n', text.find('\n') + 1) + 1);
}

// A horizon file of records records as other programs write them: each
// number in one of several forms (an exponent, a sign, long digit strings),
// a record of another code after every fifty, and seven records a line
// with CRLF ends where crlf is set.
std::string other_forms(unsigned seed, int records, bool crlf, const std::string& trouble = "") {
    std::mt19937 random(seed);
    std::string text = "2000 0.5\n8000 10000 0 4\n";
    double x = 100, t = 1.5;
    int on_line = 0;
    auto number = [&](double v) {
        const char* forms[] = {"%.3e", "%+.2f", "%.5f", "%.17g", "%.4E", "%.300f"};
        const unsigned form = random() % 40;  // the last, longer than a token kept whole, seldom
        char out[400];
        std::snprintf(out, sizeof out, forms[form < 39 ? form % 5 : 5], v);
        return std::string(out);
    };
    auto record = [&](const std::string& r) {
        text += r;
        if (crlf && ++on_line < 7) {
            text += " ";
        } else {
            text += crlf ? "\r\n" : "\n";
            on_line = 0;
        }
    };
    const char* codes[] = {"2", "-2", "7", "+0003", "32768"};
    for (int i = 1; i <= records; ++i) {
        if (random() % 100 < 3) {
            record(random() % 2 ? "1 0 0" : "+1 0.0 0e0");
            x = 100 + random() % 9000;
            t = 0.5 + (random() % 300) / 100.0;
        } else {
            x += (random() % 2500) / 100.0 - 2;
            t += ((random() % 2001) / 1000.0 - 1) / 20;
            record((random() % 2 ? "0 " : "-0 ") + number(x) + " " + number(t));
        }
        if (i % 50 == 0) record(std::string(codes[random() % 5]) + " " + number(x) + " 1e-3");
    }
    return text + trouble;
}

// A file of records records in which a pick of a time far too late for the
// velocity law overflows its depth now and then: a range error, said each
// time, after which the run goes on.
std::string range_errors(unsigned seed, int records, const std::string& trouble = "") {
    std::string text = "1e-40 1\n1e300 10000 0 4\n";
    for (int i = 0; i < 6; ++i) text += more(seed + i, records / 6, "0 5000 3000\n");
    return text + trouble;
}

// The text with line ends added until what follows its two header lines
// fills whole blocks of both sizes the differential test uses, 61 and 256
// bytes, but for the last before bytes, so that what comes next starts that
// many bytes before a block's end.
std::string to_block_boundary(std::string text, size_t before = 0) {
    const size_t header = text.find('\n', text.find('\n') + 1) + 1;
    while ((text.size() - header + before) % (61 * 256) != 0) text += '\n';
    return text;
}

// The text with a comment block before it, a comment after its velocity line,
// a name on the line before each start record and a comment after it.
std::string with_comments(const std::string& text) {
    const size_t velocity_end = text.find('\n');
    const size_t header_end = text.find('\n', velocity_end + 1) + 1;
    std::string out = "# a header block\r\n#\n" + text.substr(0, velocity_end) + " # v0 k" +
                      text.substr(velocity_end, header_end - velocity_end);
    int horizon = 0;
    size_t from = header_end;
    for (size_t at; (at = text.find("1 0 0", from)) != std::string::npos; from = at + 5)
        out += text.substr(from, at - from) + "\n# name: H" + std::to_string(++horizon) +
               " \xC3\xA9\n1 0 0 # opens it\n";
    return out + text.substr(from);
}

struct file_case {
    const char* what;
    std::string text;
    bool formats = false;  // read with the csv and gmt listings too
};

std::vector<file_case> made_files() {
    return {
        {"complete", horizons(1, 3000, "\n-1 0 0\n"), true},
        {"CRLF, other record codes, end record then junk",
         horizons(2, 3000, "2 5 5\n-1 0 0\nwhatever\n")},
        {"a range error in the middle",
         horizons(3, 1500, "0 5000 3000\n0 5001 3000\n") + more(4, 1500, "\n-1 0 0\n"), true},
        {"a floating-point stop in the middle",
         horizons(5, 1500, "0 1e20 1\n0 1e30 1\n") + more(6, 1500, "-1 0 0\n"), true},
        {"a number with an exponent in the middle",
         horizons(13, 2000, "0 1.5e3 2.0\n") + more(14, 1000, "-1 0 0\n")},
        {"a word in the middle", horizons(7, 2000, "0 12 x1\n") + more(8, 500)},
        {"Ctrl-Z in the middle", horizons(9, 2000, "\x1a") + horizons(10, 500, "-1 0 0\n")},
        {"a record cut by the end of the file", horizons(11, 3000, "0 17.5")},
        {"the data end at a block boundary without an end record",
         to_block_boundary(horizons(15, 3000))},
        {"Ctrl-Z at the first byte of a block",
         to_block_boundary(horizons(16, 2000)) + "\x1a" + more(17, 500, "-1 0 0\n"), true},
        {"a word in block 0", horizons(18, 2, "0 12 x1\n") + more(19, 2000, "-1 0 0\n")},
        {"numbers in other forms, other record codes", other_forms(20, 3000, false, "-1 0 0\n"),
         true},
        {"seven records a line, CRLF", other_forms(21, 3000, true, "-1 0 0\r\n")},
        {"3e39 in the middle", other_forms(22, 1500, false, "0\n3e39 1\n") + more(23, 500)},
        {"Ctrl-Z at the last byte of a block",
         to_block_boundary(horizons(30, 2000), 1) + "\x1a" + more(31, 500, "-1 0 0\n")},
        {"3e39 split across two blocks",
         to_block_boundary(other_forms(32, 2000, false), 4) + "0 3e39 1\n" + more(33, 500)},
        {"another code at the last byte of a block",
         to_block_boundary(other_forms(34, 2000, true), 1) + "7 1.5e3 2\n" + more(35, 500)},
        {"another code at the first byte of a block",
         to_block_boundary(other_forms(24, 2000, true)) + "7 1.5e3 2\n" + more(25, 500)},
        {"k = 0: a stop at the first segment", horizons(12, 3000, "-1 0 0\n", "2000 0")},
        {"range errors throughout", range_errors(40, 3000, "-1 0 0\n"), true},
        {"comments and names", with_comments(horizons(41, 3000, "\n-1 0 0\n")), true},
        {"a comment block before the velocity line",
         "# line 12\n# name: ignored here\n" + horizons(42, 3000, "\n-1 0 0\n"), true},
    };
}

// Made once for the process, which names its tests by them.
const std::vector<file_case>& files() {
    static const std::vector<file_case> made = made_files();
    return made;
}

struct result {
    run_result run;
    std::string listing, image;
};

result run_with(const std::string& dir, const std::vector<std::string>& switches, int threads,
                int block_size) {
    std::vector<std::string> args{"h.hor"};
    args.insert(args.end(), switches.begin(), switches.end());
    std::remove((dir + "/out.lst").c_str());
    std::remove((dir + "/out.png").c_str());
    result r;
    r.run = run_hzplot(args, {.input = "out.lst\n",
                              .env = {{"HZPLOT_DEVICE", "png:out.png"},
                                      {"HZPLOT_THREADS", std::to_string(threads)},
                                      {"HZPLOT_BLOCK_SIZE", std::to_string(block_size)}},
                              .directory = dir});
    if (file_exists(dir + "/out.lst")) r.listing = read_file(dir + "/out.lst");
    if (file_exists(dir + "/out.png")) r.image = read_file(dir + "/out.png");
    return r;
}

// Each file of files() is a test of its own, so that the files are read side
// by side on a machine's cores.
class pipeline_file : public testing::TestWithParam<size_t> {};

TEST_P(pipeline_file, gives_what_reading_one_by_one_gives) {
    // Each representation with its listing, and two of them in two colours;
    // the migration of whole horizons, whose horizons span blocks; the csv
    // and gmt listings, on the files that mark them.
    const std::vector<std::vector<std::string>> modes = {
        {"-t", "-o"},
        {"-u", "-o"},
        {"-m", "-o"},
        {"-u", "-t"},
        {"-m", "-u"},
        {"-m", "-o", "--migration=picks"},
        {"-m", "-u", "--migration=picks"},
        {"-m", "-o", "--listing-format=csv", "--names=A,,\"C\", d\xC3\xA9"},
        {"-m", "-u", "--listing=out.lst", "--listing-format=gmt"},
        {"-t", "-m", "--listing=out.lst", "--listing-format=csv", "--migration=picks"}};
    const file_case& f = files().at(GetParam());
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", f.text);
    for (const auto& mode : modes) {
        const bool format = std::any_of(mode.begin(), mode.end(), [](const std::string& w) {
            return w.starts_with("--listing-format");
        });
        if (format && !f.formats) continue;
        std::string what = f.what;
        for (const std::string& word : mode) what += " " + word;
        const result serial = run_with(dir, mode, 1, 128 << 10);
        if (GetParam() == 0) {  // the test means something only if this one plots
            ASSERT_EQ(serial.run.status, 0) << what << serial.run.err;
            const bool listed = mode[1] == "-o" || std::find(mode.begin(), mode.end(),
                                                             "--listing=out.lst") != mode.end();
            ASSERT_EQ(serial.listing.empty(), !listed) << what;
        }
        for (int threads : {2, 7}) {
            for (int block_size : {61, 256}) {
                const result parallel = run_with(dir, mode, threads, block_size);
                const std::string how = what + ", " + std::to_string(threads) +
                                        " threads, blocks of " + std::to_string(block_size);
                EXPECT_EQ(parallel.run.status, serial.run.status) << how;
                EXPECT_EQ(parallel.run.err, serial.run.err) << how;
                EXPECT_TRUE(parallel.listing == serial.listing) << how;
                EXPECT_TRUE(parallel.image == serial.image) << how;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(pipeline, pipeline_file, testing::Range<size_t>(0, files().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char c : std::string(files()[info.param].what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return std::to_string(info.param) + "_" + name;
                         });

// A range error kept by a thread is said once the lines listed before it are
// out, as the reading one by one says it, and as often: with the listing and
// the messages in one stream, the stream is the same; without a listing, the
// error stream is.
TEST(pipeline, range_errors_come_in_their_place_among_the_listing_lines) {
    const std::string dir = make_temp_dir();
    // Range errors spread over the file, and three in a row within a block.
    write_file(dir + "/h.hor", range_errors(42, 3000, "0 5000 3000\n0 5001 3000\n0 5002 3000\n") +
                                   more(43, 500, "-1 0 0\n"));
    struct row {
        const char* what;
        std::vector<std::string> args;
        bool merged;  // the error stream sent to standard output
    };
    const row rows[] = {
        {"the listing on standard output", {"h.hor", "-u", "--listing=-"}, true},
        {"no listing", {"h.hor", "-u"}, false},
    };
    for (const row& w : rows) {
        std::string streams[2];
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> args = w.args;
            args.insert(args.end(), {"--device=memory", "--no-wait"});
            const run_result r = run_hzplot(args, {.env = {{"HZPLOT_THREADS", i == 0 ? "1" : "8"},
                                                           {"HZPLOT_BLOCK_SIZE", "256"}},
                                                   .directory = dir,
                                                   .in_child = [&] {
                                                       if (w.merged) dup2(1, 2);
                                                   }});
            ASSERT_EQ(r.status, 0) << w.what << ": " << r.err;
            streams[i] = w.merged ? r.out : r.err;
        }
        size_t said = 0;
        for (size_t at = 0; (at = streams[0].find("OVERFLOW error\n", at)) != std::string::npos;
             ++at)
            ++said;
        EXPECT_GE(said, 9u) << w.what << ": " << streams[0];
        EXPECT_TRUE(streams[1] == streams[0]) << w.what;
    }
}

// The listing of a run in this process, reading path with threads threads in
// blocks of block_size bytes.
std::string listing_of(const std::string& path, int threads, size_t block_size,
                       bool depth = false) {
    setenv("HZPLOT_DEVICE", "memory", 1);
    int16_t driver, mode;
    detectgraph(&driver, &mode);
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    (depth ? unmig : tim) = 1;
    output_file = 1;
    horizon_name = path.c_str();
    const std::string listing = path + ".lst";
    EXPECT_TRUE(listing_open(listing.c_str(), nullptr).ok());
    EXPECT_TRUE(listing_start().ok());
    f1 = std::fopen(path.c_str(), "r");
    pipeline_settings.threads = threads;
    pipeline_settings.block_size = block_size;
    float v_zero, k;
    {
        const sink_scope outputs(run_sink(false));
        EXPECT_TRUE(read_horizons(&v_zero, &k).outcome.ok());
    }
    EXPECT_TRUE(listing_close().ok());
    std::fclose(f1);
    closegraph();
    tim = unmig = output_file = 0;
    pipeline_settings.threads = 1;
    return read_file(listing);
}

// A file with nothing unusual in it, in any number forms, is converted on the
// threads up to its end record: a pipeline that gave up early
// would still list what the reading one by one lists, so the test above could
// not tell.
TEST(pipeline, takes_every_block_of_a_plain_file_but_the_last) {
    struct kind {
        const char* what;
        std::string records;  // up to the end record
        std::string after;    // what follows it
        bool depth = false;   // listed in depth, not in time
    };
    const kind kinds[] = {
        {"short decimals", horizons(21, 3000), "-1 0 0\n"},
        {"other forms", other_forms(26, 3000, false), "-1 0 0\n"},
        {"CRLF", other_forms(27, 3000, true), "-1 0 0\r\n"},
        {"an end record in the middle", other_forms(28, 2000, true), "-1 0 0\n" + more(29, 1000)},
        {"range errors, in depth", range_errors(41, 3000), "-1 0 0\n", true},
    };
    for (const kind& k : kinds) {
        const std::string path = make_temp_dir() + "/h.hor";
        write_file(path, k.records + k.after);
        const std::string serial = listing_of(path, 1, 61, k.depth);
        EXPECT_EQ(pipeline_settings.blocks_taken, 0) << k.what;
        EXPECT_EQ(listing_of(path, 4, 61, k.depth), serial) << k.what;
        // Every block up to the one in which the end record starts, which ends
        // the reading there, and but for the file's last.
        const int64_t end_block = static_cast<int64_t>(k.records.size() - 24) / 61;
        const int64_t blocks = static_cast<int64_t>(k.records.size() + k.after.size() - 24) / 61;
        EXPECT_EQ(pipeline_settings.blocks_taken, std::min(blocks, end_block + 1)) << k.what;
    }
}

// Each listing format is written on eight threads, in blocks of the size
// chosen for the file, as on one: the horizons' numbers and names carried
// from block to block.
TEST(pipeline, every_listing_format_on_eight_threads_is_the_one_on_one) {
    const std::string path = make_temp_dir() + "/h.hor";
    write_file(path, horizons(51, 40000, "-1 0 0\n"));
    horizon_names_given({"Top Chalk", "", "Base, \"x\" \xC3\xA9"});
    for (listing_format format :
         {listing_format::classic, listing_format::csv, listing_format::gmt}) {
        listing_format_now = format;
        const std::string serial = listing_of(path, 1, 0, true);
        EXPECT_TRUE(listing_of(path, 8, 0, true) == serial) << static_cast<int>(format);
        EXPECT_GE(pipeline_settings.blocks_taken, 8) << static_cast<int>(format);
    }
    listing_format_now = listing_format::classic;
    horizon_names_given({});
}

// A run whose threads the system will not all make goes on with those it
// has: RLIMIT_NPROC counts every thread of the user (nobody, where the test
// runs as root), so a limit of 1 leaves the calling thread alone, 3 gives it
// two more (fewer where nobody runs something else meanwhile).
TEST(pipeline, goes_on_with_the_threads_the_system_gives) {
    const std::string dir = make_temp_dir();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    write_file(dir + "/h.hor", horizons(51, 20000, "-1 0 0\n"));
    const std::vector<std::string> args{"h.hor", "-m", "-o"};
    auto run = [&](int threads, rlim_t processes) {
        std::remove((dir + "/out.lst").c_str());
        run_options options{
            .input = "out.lst\n",
            .env = {{"HZPLOT_THREADS", std::to_string(threads)}, {"HZPLOT_BLOCK_SIZE", "1024"}},
            .directory = dir,
            .timeout_seconds = 10};
        if (processes > 0) {
            // The leak check at the end runs on a thread of its own.
            options.env.push_back({"LSAN_OPTIONS", "detect_leaks=0"});
            options.in_child = [processes] {
                const gid_t nobody = 65534;
                if (getuid() == 0 &&
                    (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
                    _exit(125);
                const rlimit limit{processes, processes};
                if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(125);
            };
        }
        const run_result r = run_hzplot(args, options);
        return std::pair{r, read_file(dir + "/out.lst")};
    };
    const auto [serial, serial_listing] = run(1, 0);
    ASSERT_EQ(serial.status, 0) << serial.err;
    const std::pair<int, rlim_t> rows[] = {{4, 1}, {8, 1}, {8, 3}, {2, 1}};
    for (const auto& [threads, processes] : rows) {
        const std::string how =
            std::to_string(threads) + " threads wanted, RLIMIT_NPROC " + std::to_string(processes);
        const auto [limited, listing] = run(threads, processes);
        if (limited.status == 125) GTEST_SKIP() << "cannot run as nobody with a process limit";
        EXPECT_FALSE(limited.timed_out) << how;
        EXPECT_EQ(limited.status, 0) << how << ": " << limited.err;
        EXPECT_EQ(limited.err, serial.err) << how;
        EXPECT_TRUE(listing == serial_listing) << how;
    }
}

// Under a limit on the address space (ulimit -v) the blocks in flight, the
// threads' stacks and their allocators' arenas do not all fit: the run goes
// on with the threads and blocks it could have, or one by one, and lists what
// the reading one by one lists. Blocks of 1 MiB take some 4 MB each.
TEST(pipeline, memory_it_cannot_get_leaves_the_listing_whole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limits leave";
#endif
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", horizons(61, 600000, "-1 0 0\n"));
    const std::vector<std::string> args{"h.hor", "-m", "-o"};
    auto run = [&](rlim_t kib) {
        std::remove((dir + "/out.lst").c_str());
        run_options options{
            .input = "out.lst\n",
            .env = {{"HZPLOT_THREADS", kib > 0 ? "4" : "1"}, {"HZPLOT_BLOCK_SIZE", "1048576"}},
            .directory = dir};
        if (kib > 0) {
            options.in_child = [kib] {
                const rlimit limit{kib << 10, kib << 10};
                setrlimit(RLIMIT_AS, &limit);
            };
        }
        const run_result r = run_hzplot(args, options);
        return std::pair{r, read_file(dir + "/out.lst")};
    };
    const auto [serial, serial_listing] = run(0);
    ASSERT_EQ(serial.status, 0) << serial.err;
    for (rlim_t kib : {30000, 50000, 70000}) {
        const std::string how = "ulimit -v " + std::to_string(kib);
        const auto [limited, listing] = run(kib);
        EXPECT_EQ(limited.signal, 0) << how << ": " << limited.err;
        EXPECT_EQ(limited.status, 0) << how << ": " << limited.err;
        EXPECT_EQ(limited.err, serial.err) << how;
        EXPECT_TRUE(listing == serial_listing) << how;
    }
}

// Memory that the drawing of a figure kept in memory (a vector file's paths,
// the report figure's, its coverage pass on helper threads) cannot get ends
// the run with status 1 and a message, never a signal: the pipeline's threads
// are stopped first, and the listing keeps the whole lines listed so far, as
// many as the message says.
TEST(pipeline, memory_the_drawing_cannot_get_ends_the_run_with_a_message) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limits leave";
#endif
    const std::string dir = make_temp_dir();
    // Both depths of 300 000 records; the migrated dashes alone of 100 000,
    // whose figure gets as far as the coverage pass.
    write_file(dir + "/h.hor", horizons(62, 300000, "-1 0 0\n"));
    write_file(dir + "/m.hor", horizons(63, 100000, "-1 0 0\n"));
    const std::vector<std::string> both{"h.hor", "-u", "-m", "--no-wait", "--listing=out.lst"};
    const std::vector<std::string> migrated{"m.hor", "-m", "--no-wait", "--listing=out.lst"};
    std::string whole_listing[2];
    for (int i = 0; i < 2; ++i) {
        const run_result whole = run_hzplot(
            i == 0 ? both : migrated, {.env = {{"HZPLOT_DEVICE", "memory"}}, .directory = dir});
        ASSERT_EQ(whole.status, 0) << whole.err;
        whole_listing[i] = read_file(dir + "/out.lst");
    }
    struct {
        const char* device;
        const char* figure;
        const char* threads;
        rlim_t mib;
        int file = 0;  // 0 both depths of h.hor, 1 the migrated depth of m.hor
    } cases[] = {
        {"pdf:x.pdf", "screen", "4", 30},    {"svg:x.svg", "screen", "4", 30},
        {"svg:x.svg", "screen", "1", 25},    {"pdf:r.pdf", "report", "4", 30},
        {"pdf:r.pdf", "report", "1", 30},    {"pdf:r.pdf", "report", "1", 36, 1},
        {"pdf:r.pdf", "report", "1", 40, 1},
    };
    int out_of_memory = 0;
    for (const auto& c : cases) {
        const std::string how = std::string(c.device) + " " + c.figure + " of " +
                                (c.file == 0 ? "h.hor" : "m.hor") + " on " + c.threads +
                                " threads, ulimit -v " + std::to_string(c.mib << 10);
        const rlim_t bytes = c.mib << 20;
        const run_result r =
            run_hzplot(c.file == 0 ? both : migrated, {.env = {{"HZPLOT_DEVICE", c.device},
                                                               {"HZPLOT_FIGURE", c.figure},
                                                               {"HZPLOT_THREADS", c.threads}},
                                                       .directory = dir,
                                                       .in_child = [bytes] {
                                                           const rlimit limit{bytes, bytes};
                                                           setrlimit(RLIMIT_AS, &limit);
                                                       }});
        EXPECT_EQ(r.signal, 0) << how << ": " << r.err;
        const std::string listing = read_file(dir + "/out.lst");
        EXPECT_EQ(whole_listing[c.file].substr(0, listing.size()), listing) << how;
        EXPECT_TRUE(listing.empty() || listing.back() == '\n') << how;
        if (r.status == 0) continue;
        EXPECT_EQ(r.status, 1) << how;
        EXPECT_NE(r.err.find("out of memory"), std::string::npos) << how << ": " << r.err;
        const size_t lines = static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n'));
        if (r.err.find("out of memory reading and drawing") != std::string::npos) {
            ++out_of_memory;
            EXPECT_NE(r.err.find("is incomplete: " + std::to_string(lines) + " line"),
                      std::string::npos)
                << how << ": " << r.err;
        }
    }
    EXPECT_GT(out_of_memory, 0) << "no limit ran the drawing out of memory";
}

// Whether a thread of pid sleeps in a write (any thread that sleeps, where
// /proc does not say in which call).
bool a_thread_sleeps_writing(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        const std::string stat = read_file(task.path() / "stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S')
            continue;
        const std::string call = read_file(task.path() / "syscall");
        long number = -1;
        if (call.empty() || (std::sscanf(call.c_str(), "%ld", &number) == 1 && number == SYS_write))
            return true;
    }
    return false;
}

// A signal while the threads read: the listing holds whole lines, the first
// lines of the complete listing, and the message counts them. The listing is
// a FIFO the test reads: it stops reading after some bytes, so that the
// listing's thread is held in the middle of writing a block, signals then,
// and reads the rest only after the handler has had time to end the run
// without waiting for that write.
TEST(pipeline, a_signal_leaves_whole_lines_and_counts_them) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", horizons(31, 60000, "-1 0 0\n"));
    const std::vector<std::string> args{"h.hor", "-m", "-o"};
    ASSERT_EQ(
        run_hzplot(args, {.input = "out.lst\n", .env = {{"HZPLOT_THREADS", "1"}}, .directory = dir})
            .status,
        0);
    const std::string complete = read_file(dir + "/out.lst");
    std::remove((dir + "/out.lst").c_str());
    const std::string fifo = dir + "/out.lst";
    for (size_t stop_after : {size_t{0}, complete.size() / 8, complete.size() / 2}) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string listing;
        bool signalled = false;
        auto read_listing = [&](pid_t pid) {
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0) return;
            fcntl(fd, F_SETPIPE_SZ, 4096);  // a block's lines are much more than a pipe holds
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // Reads until wanted bytes have come or the program has ended.
            auto read_until = [&](size_t wanted) {
                while (listing.size() < wanted && std::chrono::steady_clock::now() < deadline) {
                    pollfd p{fd, POLLIN, 0};
                    if (poll(&p, 1, 100) <= 0) continue;  // no writer yet gives no POLLHUP
                    char buffer[4096];
                    const ssize_t n =
                        read(fd, buffer, std::min(sizeof buffer, wanted - listing.size()));
                    if (n > 0) listing.append(buffer, static_cast<size_t>(n));
                    if (n == 0) return;
                }
            };
            read_until(stop_after);
            bool held = false;  // the listing's thread waits in a write, the pipe full
            for (int i = 0; i < 10000 && !held; ++i) {
                int queued = 0;
                held =
                    ioctl(fd, FIONREAD, &queued) == 0 && queued > 0 && a_thread_sleeps_writing(pid);
                if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            signalled = held && kill(pid, SIGTERM) == 0;
            // Room for a handler that does not wait for the write to end the run.
            for (int i = 0; i < 100; ++i) {
                pollfd p{fd, POLLIN, 0};
                poll(&p, 1, 0);
                if ((p.revents & POLLHUP) != 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            read_until(SIZE_MAX);
            close(fd);
        };
        const run_result r = run_hzplot(args, {.input = "out.lst\n",
                                               .env = {{"HZPLOT_THREADS", "4"}},
                                               .directory = dir,
                                               .while_running = read_listing});
        std::remove(fifo.c_str());
        const std::string how = "stopped reading after " + std::to_string(stop_after) + " bytes";
        ASSERT_TRUE(signalled) << how;
        EXPECT_EQ(r.signal, SIGTERM) << how << ": " << r.err;
        EXPECT_GE(listing.size(), stop_after) << how;
        EXPECT_LT(listing.size(), complete.size()) << how;
        EXPECT_TRUE(listing.empty() || listing.back() == '\n') << how;
        EXPECT_EQ(complete.compare(0, listing.size(), listing), 0) << how;
        const long lines = std::count(listing.begin(), listing.end(), '\n');
        EXPECT_EQ(r.err, "hzplot: stopped by SIGTERM; the listing \"out.lst\" is incomplete: " +
                             std::to_string(lines) + " lines\n")
            << how;
    }
}

// However many threads are asked for, a few dozen take part: each holds two
// blocks in flight, and a block's listing lines take 64 KiB at the least.
// Blocks of 64 bytes spread a file of 88 KB over some 1400 of them: on 1024
// threads each would be in flight, some 100 MB more.
TEST(pipeline, memory_stays_bounded_however_many_threads_are_asked_for) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", horizons(41, 5000, "-1 0 0\n"));
    long peak_kib[2];
    const char* threads[] = {"31", "1024"};
    for (int i = 0; i < 2; ++i) {
        const run_result r =
            run_hzplot({"h.hor", "-t", "-o"},
                       {.input = "out.lst\n",
                        .env = {{"HZPLOT_THREADS", threads[i]}, {"HZPLOT_BLOCK_SIZE", "64"}},
                        .directory = dir});
        ASSERT_EQ(r.status, 0) << r.err;
        peak_kib[i] = r.peak_kib;
    }
    // 8 MiB: the blocks of some 60 threads more.
    EXPECT_LT(peak_kib[1], peak_kib[0] + 8192)
        << "peak memory " << peak_kib[0] << " KiB on 31 threads, " << peak_kib[1] << " on 1024";
}

TEST(pipeline, threads_setting_must_be_a_positive_whole_number) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", horizons(1, 10, "-1 0 0\n"));
    for (const char* value : {"0", "-2", "two", "1.5", "4x", "1025", "99999999999999999999"}) {
        run_result r =
            run_hzplot({"h.hor", "-t"}, {.env = {{"HZPLOT_THREADS", value}}, .directory = dir});
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_EQ(r.err, std::string("hzplot: HZPLOT_THREADS=\"") + value +
                             "\" is not allowed: give a whole number from 1 to 1024\n");
    }
    EXPECT_EQ(
        run_hzplot({"h.hor", "-t"}, {.env = {{"HZPLOT_THREADS", "3"}}, .directory = dir}).status,
        0);
}

}  // namespace
