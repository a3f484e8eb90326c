// Runs the built hzplot as a user would: arguments, standard input, extra
// environment, a working directory; collects both output streams and the
// exit status or the signal that ended it, and its peak memory.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct run_result {
    int status = -1;    // exit status; -1 when a signal ended the run
    int signal = 0;     // the signal that ended the run, 0 when it exited
    long peak_kib = 0;  // the program's peak resident memory in KiB (ru_maxrss)
    std::string out;    // standard output
    std::string err;    // error stream
    bool timed_out = false;
};

struct run_options {
    std::string input;                                     // standard input
    std::vector<std::pair<std::string, std::string>> env;  // added to the environment
    std::string directory;                                 // working directory, "" = current
    double timeout_seconds = 20;
    bool close_input = false;      // start with standard input closed instead of a pipe
    bool keep_input_open = false;  // standard input does not end until the program does
    // Runs in the child just before the program starts, to rearrange its streams.
    std::function<void()> in_child;
    // Runs on a thread of its own while the program runs (to signal it, say);
    // the run's streams are collected meanwhile. It must return by itself.
    std::function<void(pid_t)> while_running;
};

run_result run_hzplot(const std::vector<std::string>& args, const run_options& options = {});

// The program's own texts that the tests expect: the usage text on the error
// stream, and the prompt for the listing's name.
inline const std::string usage_text =
    "\tmust use -u, -m, -o, or -t for sommand line switches\n"
    "\n -t = plot unmigrated data, time vertical axis"
    "\n -u = plot unmigrated data, depth vertical axis"
    "\n -m = plot migrated data, depth vertical axis"
    "\n -o = print migrated/unmigrated data to output file"
    "\n\n";
inline const std::string listing_prompt = "\n\n\tEnter name of output file...\n";

// What the end of a migrating run says of n of its count segments steeper
// than the classic migration takes.
inline std::string clamp_note(long n, long count) {
    return "hzplot: " + std::to_string(n) + " of " + std::to_string(count) + " segments " +
           (n == 1 ? "is" : "are") +
           " steeper than the classic migration takes (emergence sine beyond 0.71) and " +
           (n == 1 ? "was" : "were") +
           " migrated at 44.4 degrees; --migration=picks migrates them at their own dip\n";
}
// examples/two_horizons.hor: its second horizon's segment is that steep.
inline const std::string two_horizons_note = clamp_note(1, 3);

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
