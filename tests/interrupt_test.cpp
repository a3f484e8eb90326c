// Runs cut off from outside: a standard stream whose reader has gone, and
// SIGINT, SIGTERM or SIGHUP in the middle of the data, at the prompt and in
// the final wait. The listing keeps every whole line converted before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/run_binary.h"

namespace {

const std::string& prompt = listing_prompt;

// Points of one horizon, "0 x t" records, with their lines in a time listing.
struct horizon_data {
    std::string records;
    std::string listing;  // the separator and the point lines, without the end line
};

horizon_data points(int count) {
    horizon_data d{"2000 0.5\n8000 10000 0 4\n1 0 0\n", "0  0  0.0\n"};
    for (int i = 0; i < count; ++i) {
        char record[64], line[64];
        std::snprintf(record, sizeof record, "0 %d %d.%03d\n", i, 1 + i % 3, i % 1000);
        std::snprintf(line, sizeof line, "%d.000  %d.%03d\n", i, 1 + i % 3, i % 1000);
        d.records += record;
        d.listing += line;
    }
    return d;
}

// Gives the program a standard stream (1 or 2) that is a pipe whose reader
// has gone.
std::function<void()> broken_stream(int fd) {
    return [fd] {
        int p[2];
        if (pipe(p) != 0) _exit(125);
        dup2(p[1], fd);
        close(p[0]);
        close(p[1]);
    };
}

// A closed or broken standard stream costs no listing line: the report of the
// cut-off data (which comes before the end line) and the prompt fail as
// writes instead of killing the run.
TEST(broken_stream, loses_no_listing_line) {
    horizon_data d = points(40000);  // a listing of about 600 kB, past the listing's buffer
    struct {
        const char* what;
        int fd;
        std::string out, err;
    } cases[] = {
        {"standard error", 2, prompt, ""},
        {"standard output", 1, "",
         "hzplot: cut.hor:40003: the data ends before the end record (-1 0 0)\n"},
    };
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/cut.hor", d.records);
        run_result r =
            run_hzplot({"cut.hor", "-t", "-o"},
                       {.input = "out.lst\n", .directory = dir, .in_child = broken_stream(c.fd)});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_TRUE(read_file(dir + "/out.lst") == d.listing + "-1  0  0.0\n") << c.what;
    }
}

// /proc/PID/stat's state letter.
char process_state(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

// Whether the program sleeps in a read of fd (any descriptor but 0 when fd is
// -1). /proc/PID/syscall names the call where it can be read; its state alone
// says enough where it cannot.
bool sleeps_reading(pid_t pid, int fd) {
    if (process_state(pid) != 'S') return false;
    std::string call = read_file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    unsigned long first = 0;
    if (std::sscanf(call.c_str(), "%ld %lx", &number, &first) != 2) return call.empty();
    if (number != SYS_read) return false;
    return fd < 0 ? first != 0 : static_cast<long>(first) == fd;
}

// Waits (at most 10 s) until ready() holds.
bool wait_for(const std::function<bool()>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string signal_message(const char* name, long lines) {
    std::string text = std::string("hzplot: stopped by ") + name;
    if (lines >= 0)
        text += "; the listing \"out.lst\" is incomplete: " + std::to_string(lines) + " lines";
    return text + "\n";
}

// In the middle of the data, the horizon file a FIFO fed by the test: the
// signal comes once the program has read all that was written and waits for
// more, so the listing holds exactly the lines of those records.
TEST(signal_during_run, writes_the_whole_lines_then_says_so) {
    horizon_data d = points(40000);
    struct {
        int number;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        std::string fifo = dir + "/h.hor";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        bool signalled = false;
        auto feed = [&](pid_t pid) {
            int fd = open(fifo.c_str(), O_WRONLY);  // waits for the program to open it
            if (fd < 0) return;
            for (size_t done = 0; done < d.records.size();) {
                ssize_t n = write(fd, d.records.data() + done, d.records.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            signalled = wait_for([&] {
                            int queued = -1;
                            return ioctl(fd, FIONREAD, &queued) == 0 && queued == 0 &&
                                   sleeps_reading(pid, -1);
                        }) &&
                        kill(pid, c.number) == 0;
            close(fd);
        };
        run_result r = run_hzplot({"h.hor", "-t", "-o"}, {.input = "out.lst\n",
                                                          .directory = dir,
                                                          .timeout_seconds = 30,
                                                          .keep_input_open = true,
                                                          .while_running = feed});
        ASSERT_TRUE(signalled) << c.name;
        EXPECT_EQ(r.signal, c.number) << c.name;
        EXPECT_EQ(r.err, signal_message(c.name, 40001)) << c.name;
        EXPECT_TRUE(read_file(dir + "/out.lst") == d.listing) << c.name;
    }
}

// At the prompt there is no listing yet; in the final wait it is complete.
TEST(signal_while_waiting, ends_the_run) {
    std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor";
    struct {
        const char* what;
        std::string input;
        int number;
        const char* name;
    } cases[] = {
        {"at the prompt", "", SIGINT, "SIGINT"},
        {"in the final wait", "out.lst\n", SIGTERM, "SIGTERM"},
    };
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        std::string listing = dir + "/out.lst";
        bool signalled = false;
        auto interrupt = [&](pid_t pid) {
            signalled = wait_for([&] {
                            bool listed =
                                c.input.empty() || read_file(listing).ends_with("-1  0  0.0\n");
                            return listed && sleeps_reading(pid, 0);
                        }) &&
                        kill(pid, c.number) == 0;
        };
        run_result r = run_hzplot({example, "-u", "-o"}, {.input = c.input,
                                                          .directory = dir,
                                                          .keep_input_open = true,
                                                          .while_running = interrupt});
        ASSERT_TRUE(signalled) << c.what;
        EXPECT_EQ(r.signal, c.number) << c.what;
        EXPECT_EQ(r.out, prompt) << c.what;
        EXPECT_EQ(r.err, signal_message(c.name, -1)) << c.what;
        EXPECT_EQ(file_exists(listing), !c.input.empty()) << c.what;
    }
}

}  // namespace
