/*
 * Runs an X server and its clients as child processes and drives their windows from outside. An
 * x_server comes first, since the other calls need its display name; a failed start leaves that
 * name empty and the reason in why_not. child_process feeds a program through a pipe and collects
 * its output in files. run_tool builds on it for the xdotool and xwd calls behind find_window and
 * photograph_window, while ask_window_to_close talks to the server through Xlib.
 */
#include "tests/window/x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/run_binary.h"

namespace {

using std::chrono::steady_clock;

steady_clock::time_point after(double seconds) {
    return steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

// In a child between fork and exec: the environment changes, then exec.
// The child is ended with the test, even when the test dies.
[[noreturn]] void exec_with(const std::vector<std::string>& arguments, const environment& env) {
    // The setting survives execvp. It follows the thread that forked, so a child started from a
    // helper thread gets SIGTERM when that thread ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::vector<char*> argv;
    std::vector<std::string> copy = arguments;
    // execvp wants writable pointers; they point into copy, which must not change from here on.
    for (std::string& argument : copy) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit skips the exit handlers and the buffered output that fork copied from the test.
    _exit(127);
}

// Waits for pid until the deadline; its status, or nothing if it still runs.
std::optional<int> reap(pid_t pid, steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A death by signal is reported as a shell does: SIGKILL, 9, gives 137.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -1;
        // Tested after waitpid, so a deadline already past still gets one look at the child.
        if (steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// SIGKILL ends even a stopped process, so the blocking wait that collects it is short.
void stop(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

x_server::x_server(int width, int height) {
    int ready[2];
    if (pipe(ready) != 0) {
        why_not = "pipe failed";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        exec_with({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {});
    }
    // With the parent's copy of the write end closed, a server that dies early ends the read below
    // at once instead of after 15 seconds.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        why_not = "fork failed";
        return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    const auto deadline = after(15);
    for (;;) {
        // Recomputed for each byte, so the 15 seconds bound the whole number: after 4 seconds,
        // poll gets at most 11000 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now())
                .count();
        pollfd wait_for{ready[0], POLLIN, 0};
        if (left <= 0 || poll(&wait_for, 1, static_cast<int>(left)) <= 0) break;
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        why_not = "Xvfb did not start (is the xvfb package installed?)";
        stop(pid);
        // Keeps the destructor from signalling a process already collected, whose number may be in
        // use again.
        pid = -1;
        return;
    }
    display_name = ":" + number;
}

void x_server::kill_now() {
    if (pid > 0) stop(pid);
    pid = -1;
}

// The check on pid matters: kill with -1 would address every process the test may signal.
bool x_server::freeze() { return pid > 0 && kill(pid, SIGSTOP) == 0; }

x_server::~x_server() {
    if (pid <= 0) return;
    kill(pid, SIGCONT);  // a frozen server takes no SIGTERM
    kill(pid, SIGTERM);
    // SIGTERM lets Xvfb remove its socket and lock file; SIGKILL follows only after five seconds.
    if (!reap(pid, after(5))) stop(pid);
}

child_process::child_process(const std::vector<std::string>& arguments, const environment& env,
                             const std::string& directory)
    : output_directory(make_temp_dir()) {
    int in[2];
    if (pipe(in) != 0) return;
    const std::string out_path = output_directory + "/out";
    const std::string err_path = output_directory + "/err";
    pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        // Otherwise the program would hold its own input open and never see its end.
        close(in[1]);
        // Files, unlike pipes, never fill up and block the program, and can be read while it runs.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        exec_with(arguments, env);
    }
    close(in[0]);
    input = in[1];
    // Writing to a program that has exited then fails in write_input instead of killing the test;
    // this holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
}

child_process::~child_process() {
    close_input();
    if (pid > 0 && !status) stop(pid);
    std::error_code ignored;
    std::filesystem::remove_all(output_directory, ignored);
}

void child_process::write_input(const std::string& text) {
    if (input < 0) return;
    // A pipe may take only part of the text, so the loop goes on from there; on an error the rest
    // is dropped.
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = write(input, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<size_t>(written);
    }
}

void child_process::close_input() {
    if (input >= 0) close(input);
    input = -1;
}

std::optional<int> child_process::wait_for_exit(double timeout_seconds) {
    // A child can be collected only once, so its status is kept and later calls return it without
    // waiting.
    if (!status && pid > 0) status = reap(pid, after(timeout_seconds));
    return status;
}

bool child_process::running() { return pid > 0 && !wait_for_exit(0); }

std::string child_process::out() const { return read_file(output_directory + "/out"); }
std::string child_process::err() const { return read_file(output_directory + "/err"); }

std::optional<std::string> run_tool(const std::vector<std::string>& arguments,
                                    const std::string& display, double timeout_seconds) {
    child_process tool(arguments, {{"DISPLAY", display}});
    tool.close_input();
    const std::optional<int> status = tool.wait_for_exit(timeout_seconds);
    // A timeout leaves status empty, which also differs from 0; the destructor then kills the
    // tool.
    if (status != 0) return std::nullopt;
    return tool.out();
}

std::optional<std::string> find_window(const std::string& display, const child_process& owner,
                                       const std::string& title, double timeout_seconds) {
    // The name is a regular expression: anchored, with its dots escaped; the
    // readout of the pointer may follow the title.
    std::string pattern = "^";
    for (char c : title) {
        if (std::strchr(".[]()*+?^$\\|{}", c) != nullptr) pattern += '\\';
        pattern += c;
    }
    // "line12.hor" becomes "^line12\.hor(   .*)?$", which also matches "line12.hor   x 1.56".
    pattern += "(   .*)?$";
    const std::optional<std::string> found =
        run_tool({"xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid",
                  std::to_string(owner.id()), "--name", pattern},
                 display, timeout_seconds);
    if (!found || found->empty()) return std::nullopt;
    // One id per line is printed; the first is taken.
    return found->substr(0, found->find('\n'));
}

namespace {

// XWD files hold a header of big-endian 32-bit fields, the window name, the
// colour map, then the pixels.
uint32_t field(const std::string& bytes, size_t index) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The cast stops a char of 0x80 or more from being sign-extended: bytes 00 00 02 80 give
        // 640.
        value = value << 8 | static_cast<uint8_t>(bytes[4 * index + i]);
    }
    return value;
}

rgb_image decode_xwd(const std::string& bytes) {
    // 100 bytes cover 25 fields, beyond the last one read here, 19.
    if (bytes.size() < 100) return {};
    const uint32_t header_size = field(bytes, 0);
    const uint32_t width = field(bytes, 4);
    const uint32_t height = field(bytes, 5);
    const uint32_t byte_order = field(bytes, 7);  // 0: least significant byte first
    const uint32_t bits_per_pixel = field(bytes, 11);
    const uint32_t bytes_per_line = field(bytes, 12);
    const uint32_t red_mask = field(bytes, 14);
    const uint32_t green_mask = field(bytes, 15);
    const uint32_t blue_mask = field(bytes, 16);
    const uint32_t colours = field(bytes, 19);
    // header_size includes the window name; each colour map entry takes 12 bytes.
    const size_t start = size_t{header_size} + size_t{colours} * 12;
    if (bits_per_pixel != 32 || red_mask != 0xFF0000 || green_mask != 0xFF00 || blue_mask != 0xFF ||
        start + size_t{bytes_per_line} * height > bytes.size()) {
        return {};
    }
    rgb_image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.reserve(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are bytes_per_line apart, which may exceed width * 4.
            const size_t at = start + size_t{y} * bytes_per_line + size_t{x} * 4;
            uint32_t value = 0;
            for (size_t i = 0; i < 4; ++i) {
                const uint32_t byte = static_cast<uint8_t>(bytes[at + i]);
                // With byte_order 0, bytes 33 22 11 00 give 0x112233; otherwise 00 11 22 33 do.
                value |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (3 - i));
            }
            image.pixels.push_back(value & 0xFFFFFF);
        }
    }
    return image;
}

}  // namespace

rgb_image photograph_window(const std::string& display, const std::string& id) {
    const std::optional<std::string> picture = run_tool({"xwd", "-silent", "-id", id}, display);
    return picture ? decode_xwd(*picture) : rgb_image{};
}

bool ask_window_to_close(const std::string& display, const std::string& id) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    // Base 0 takes the id in decimal or with 0x.
    event.xclient.window = std::strtoul(id.c_str(), nullptr, 0);
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window.
    const Status sent = XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(connection);  // flushes the request
    return sent != 0;
}
