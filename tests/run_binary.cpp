#include "tests/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The three pipes between the test and the program.
struct run_pipes {
    int in[2], out[2], err[2];
};

// In the child: the pipes as standard streams, the directory, the signal
// dispositions and environment a shell would give, then the program.
[[noreturn]] void exec_program(const std::vector<std::string>& args, const run_options& options,
                               const run_pipes& p) {
    if (options.close_input) {
        close(0);
    } else {
        dup2(p.in[0], 0);
    }
    dup2(p.out[1], 1);
    dup2(p.err[1], 2);
    for (int fd : {p.in[0], p.in[1], p.out[0], p.out[1], p.err[0], p.err[1]}) close(fd);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    // The program gets the signal dispositions a shell gives it, whatever
    // this test program set for itself.
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setenv("HZPLOT_DEVICE", "memory", 1);  // tests choose another device explicitly
    unsetenv("HZPLOT_SCREEN");
    unsetenv("HZPLOT_THREADS");
    unsetenv("HZPLOT_BLOCK_SIZE");
    unsetenv("DISPLAY");  // "auto" is the image file, even on a desktop
    unsetenv("WAYLAND_DISPLAY");
    setenv("SOURCE_DATE_EPOCH", "668164023", 1);  // Tue Mar 05 09:07:03 1991
    if (options.in_child) options.in_child();
    for (const auto& [name, value] : options.env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    std::string program = HZPLOT_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// In the test: the input written and both outputs read until the program
// closes them or the time is up (then it is killed). Returns the descriptor of
// standard input where it is to stay open until the program ends, else -1.
int exchange(pid_t pid, const run_options& options, const run_pipes& p, run_result& result) {
    size_t written = 0;
    int in_fd = p.in[1];
    int kept_in_fd = -1;  // standard input written to the end but kept open
    auto input_done = [&] {
        if (options.keep_input_open)
            kept_in_fd = in_fd;
        else
            close(in_fd);
        in_fd = -1;
    };
    if (options.input.empty()) input_done();
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(options.timeout_seconds * 1000));
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {p.out[0], POLLIN, 0};
        if (err_open) fds[n++] = {p.err[0], POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (poll(fds, n, static_cast<int>(left)) < 0) continue;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w =
                    write(in_fd, options.input.data() + written, options.input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 || written == options.input.size()) input_done();
                continue;
            }
            char buffer[65536];
            ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            bool is_out = fds[i].fd == p.out[0];
            if (r <= 0) {
                (is_out ? out_open : err_open) = false;
            } else {
                (is_out ? result.out : result.err).append(buffer, static_cast<size_t>(r));
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    return kept_in_fd;
}

}  // namespace

run_result run_hzplot(const std::vector<std::string>& args, const run_options& options) {
    run_pipes p;
    if (pipe(p.in) != 0 || pipe(p.out) != 0 || pipe(p.err) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) exec_program(args, options, p);
    close(p.in[0]);
    close(p.out[1]);
    close(p.err[1]);
    signal(SIGPIPE, SIG_IGN);

    std::thread watcher;
    if (options.while_running) watcher = std::thread(options.while_running, pid);

    run_result result;
    const int kept_in_fd = exchange(pid, options, p, result);
    close(p.out[0]);
    close(p.err[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.peak_kib = usage.ru_maxrss;
    if (kept_in_fd >= 0) close(kept_in_fd);
    if (watcher.joinable()) watcher.join();
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// The directories made for this test program, removed when it ends.
static std::vector<std::string> temp_dirs;

static void remove_temp_dirs() {
    std::error_code ignored;
    for (const auto& dir : temp_dirs) std::filesystem::remove_all(dir, ignored);
}

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/hzplot-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    if (temp_dirs.empty()) std::atexit(remove_temp_dirs);
    temp_dirs.push_back(pattern);
    return pattern;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
