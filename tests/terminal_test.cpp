// The final wait as seen from a terminal: with standard input a
// pseudo-terminal, a plot written to a file is followed by a line that says
// what the program waits for; from redirected input, or when nothing is
// written, the error stream stays as it was; --no-wait ends the run unasked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace {

const std::string example = std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor";
const std::string hint = "hzplot: press Enter to end\n";

struct terminal_run {
    std::string err;
    bool running_at_enter = false;  // still waiting when Enter was typed
    int status = -1;
    bool timed_out = false;
};

// Runs hzplot in dir with standard input a pseudo-terminal and the device
// HZPLOT_DEVICE=device ("" for auto), and options after the switch. Types
// Enter once the error stream ends with before_enter (at once when that is
// empty), then collects the rest of the error stream and the status.
// Everything is bounded by ten seconds.
terminal_run run_at_terminal(const std::string& device, const std::string& dir,
                             const std::string& before_enter,
                             const std::vector<std::string>& options = {}) {
    terminal_run result;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    int err_pipe[2];
    if (terminal < 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(terminal, 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(err_pipe[1], 2);
        for (int fd : {master, terminal, null, err_pipe[0], err_pipe[1]}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (device.empty())
            unsetenv("HZPLOT_DEVICE");
        else
            setenv("HZPLOT_DEVICE", device.c_str(), 1);
        for (const char* name : {"HZPLOT_SCREEN", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
        setenv("SOURCE_DATE_EPOCH", "668164023", 1);
        std::vector<const char*> args = {HZPLOT_BINARY, example.c_str(), "-t"};
        for (const std::string& option : options) args.push_back(option.c_str());
        args.push_back(nullptr);
        execv(HZPLOT_BINARY, const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(terminal);
    close(err_pipe[1]);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool err_open = true, typed = false, reaped = false;
    int status = 0;
    auto ends_with = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    while (err_open || !typed) {
        if (!typed && ends_with(result.err, before_enter)) {
            pid_t ended = waitpid(pid, &status, WNOHANG);
            result.running_at_enter = ended == 0;
            reaped = ended == pid;
            if (write(master, "\n", 1) != 1) ADD_FAILURE() << "cannot type Enter";
            typed = true;
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        pollfd fds{err_pipe[0], POLLIN, 0};
        if (poll(&fds, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        ssize_t r = read(err_pipe[0], buffer, sizeof buffer);
        if (r <= 0)
            err_open = false;
        else
            result.err.append(buffer, static_cast<size_t>(r));
        if (!err_open && !typed) {  // the error stream ended before the expected text
            kill(pid, SIGKILL);     // no effect on a program that has already ended
            break;
        }
    }
    if (!reaped) waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(err_pipe[0]);
    close(master);
    return result;
}

// The devices that write a file, and what a run says about it.
const struct {
    const char* device;  // "" is auto, without a display
    const char* written;
} file_devices[] = {
    {"", "hzplot: plot written to two_horizons.png\n"},
    {"png:plot.png", "hzplot: plot written to plot.png\n"},
    {"svg:plot.svg", "hzplot: plot written to plot.svg\n"},
};

TEST(final_wait, a_terminal_is_told_to_press_enter_when_the_plot_went_to_a_file) {
    for (const auto& c : file_devices) {
        terminal_run r = run_at_terminal(c.device, make_temp_dir(), hint);
        EXPECT_FALSE(r.timed_out) << c.device << r.err;
        EXPECT_TRUE(r.running_at_enter) << c.device;
        EXPECT_EQ(r.err, std::string(c.written) + hint) << c.device;
        EXPECT_EQ(r.status, 0) << c.device;
    }
}

// Enter is never typed: the run must end by itself, without the hint.
TEST(final_wait, no_wait_ends_the_run_at_a_terminal) {
    for (const auto& c : file_devices) {
        terminal_run r = run_at_terminal(c.device, make_temp_dir(), "never said", {"--no-wait"});
        EXPECT_FALSE(r.timed_out) << c.device;
        EXPECT_EQ(r.err, c.written) << c.device;
        EXPECT_EQ(r.status, 0) << c.device;
    }
}

TEST(final_wait, no_hint_without_a_file_or_without_a_terminal) {
    terminal_run memory = run_at_terminal("memory", make_temp_dir(), "");
    EXPECT_FALSE(memory.timed_out);
    EXPECT_EQ(memory.err, "");
    EXPECT_EQ(memory.status, 0);

    for (const auto& c : file_devices) {
        run_result piped = run_hzplot(
            {example, "-t"},
            {.input = "\n", .env = {{"HZPLOT_DEVICE", c.device}}, .directory = make_temp_dir()});
        EXPECT_EQ(piped.err, c.written) << c.device;
        EXPECT_EQ(piped.status, 0) << c.device;
    }
}

}  // namespace
