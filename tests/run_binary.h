// Runs the built hzplot as a user would: arguments, standard input, extra
// environment, a working directory; collects both output streams and the
// exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output
    std::string err;  // error stream
    bool timed_out = false;
};

struct run_options {
    std::string input;                                     // standard input
    std::vector<std::pair<std::string, std::string>> env;  // added to the environment
    std::string directory;                                 // working directory, "" = current
    double timeout_seconds = 20;
    bool close_input = false;  // start with standard input closed instead of a pipe
};

run_result run_hzplot(const std::vector<std::string>& args, const run_options& options = {});

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
