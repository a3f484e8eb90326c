// The window when its display fails it: the server killed while the program
// waits or draws, the window killed or destroyed by another client, a display
// that takes the connection and never answers or answers in part, too little
// address space for a graphics driver. Every run ends within its bound, the listing whole.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/run_binary.h"
#include "tests/window/window_run.h"
#include "tests/window/x_session.h"

namespace {

using std::chrono::steady_clock;

const std::string title = "hzplot - line12.hor";

// A way to take the window from a running program, and the message it gets.
struct window_loss {
    const char* what;
    std::function<bool(x_server&, const std::string& id)> lose;
    const char* message;  // "": that the connection to the display was lost
    bool frozen = false;  // the server stopped: the message says it did not answer
};

const window_loss losses[] = {
    {"the server killed",
     [](x_server& server, const std::string&) {
         server.kill_now();
         return true;
     },
     ""},
    {"the window's client killed (xdotool windowkill)",
     [](x_server& server, const std::string& id) {
         return run_tool({"xdotool", "windowkill", id}, server.display()).has_value();
     },
     ""},
    {"the window destroyed (xdotool windowclose)",
     [](x_server& server, const std::string& id) {
         return run_tool({"xdotool", "windowclose", id}, server.display()).has_value();
     },
     "hzplot: the window was lost: another program destroyed it\n"},
};

// The server stopped: it answers nothing until the test ends.
const window_loss frozen_server = {
    "the server frozen (SIGSTOP)",
    [](x_server& server, const std::string&) { return server.freeze(); }, "", true};

std::string expected_message(const window_loss& loss, const std::string& display) {
    if (loss.frozen)
        return "hzplot: the window was lost: the X display " + display +
               " did not answer within 3 s\n";
    if (*loss.message != '\0') return loss.message;
    return "hzplot: the window was lost: the connection to the X display " + display +
           " was lost\n";
}

TEST(window_failure, a_window_lost_during_the_wait_ends_the_run_at_once) {
    const std::string directory = directory_with_example();
    // Killing the server hung one run of five: a few runs make a return of
    // that fault likely to show.
    std::vector<const window_loss*> cases = {&losses[0], &losses[0], &losses[0]};
    for (const window_loss& loss : losses) cases.push_back(&loss);
    for (const window_loss* loss : cases) {
        SCOPED_TRACE(loss->what);
        x_server server(800, 600);
        if (server.display().empty()) GTEST_SKIP() << server.failure();
        child_process run(hzplot_command({"line12.hor", "-m"}),
                          window_environment(server.display()), directory);
        const std::optional<std::string> id = find_window(server.display(), run, title);
        ASSERT_TRUE(id) << run.err();
        ASSERT_TRUE(loss->lose(server, *id));
        EXPECT_EQ(run.wait_for_exit(2), 1);
        EXPECT_EQ(run.err(), expected_message(*loss, server.display()));
    }
}

// Whether the program's main thread is in the final wait, sleeping on its
// standard input between looks at the window: poll(fds, 1, 10).
bool in_final_wait(pid_t pid) {
#if defined(__x86_64__)
    std::istringstream call(read_file("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number, fds, count, timeout;
    call >> number >> fds >> count >> timeout;
    return number == "7" && count == "0x1" && timeout == "0xa";
#else
    (void)pid;
    usleep(1000000);  // the example is drawn in milliseconds
    return true;
#endif
}

TEST(window_failure, a_frozen_server_at_the_end_lets_the_run_end) {
    x_server server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    const std::string directory = directory_with_example();
    child_process run(hzplot_command({"line12.hor", "-m"}), window_environment(server.display()),
                      directory);
    ASSERT_TRUE(find_window(server.display(), run, title)) << run.err();
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (!in_final_wait(run.id()) && steady_clock::now() < deadline) usleep(5000);
    ASSERT_TRUE(in_final_wait(run.id()));
    ASSERT_TRUE(server.freeze());
    run.write_input("\n");
    run.close_input();
    EXPECT_EQ(run.wait_for_exit(6), 0);
    EXPECT_EQ(run.err(), "");
}

// Ten horizons of a thousand points, in two halves.
std::pair<std::string, std::string> horizons_in_halves() {
    std::ostringstream first;
    std::ostringstream second;
    first << "2.0 0.5\n6 10 0 4\n";
    for (int horizon = 0; horizon < 10; ++horizon) {
        std::ostringstream& half = horizon < 5 ? first : second;
        half << "1 0 0\n";
        for (int i = 0; i <= 1000; ++i)
            half << "0 " << i / 100.0 << " " << 0.5 + horizon * 0.3 + (i * 37 % 100) / 1000.0
                 << "\n";
    }
    second << "-1 0 0\n";
    return {first.str(), second.str()};
}

// Writes text to fd (non-blocking) before the deadline; false if it could not.
bool write_before(int fd, const std::string& text, steady_clock::time_point deadline) {
    for (size_t done = 0; done < text.size();) {
        pollfd writable{fd, POLLOUT, 0};
        if (steady_clock::now() >= deadline || poll(&writable, 1, 100) < 0) return false;
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written > 0) done += static_cast<size_t>(written);
        if (written < 0 && errno != EAGAIN) return false;
    }
    return true;
}

// The writing end of the named pipe at path, once the program has opened it.
int open_pipe_for_writing(const std::string& path, steady_clock::time_point deadline) {
    while (steady_clock::now() < deadline) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO) return fd;
        usleep(5000);
    }
    return -1;
}

TEST(window_failure, a_window_lost_while_drawing_leaves_the_run_to_complete) {
    const std::string directory = make_temp_dir();
    const auto [first, second] = horizons_in_halves();
    write_file(directory + "/whole.hor", first + second);
    const run_result reference =
        run_hzplot({"whole.hor", "-m", "-o"}, {.input = "reference.lst\n", .directory = directory});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string listing = read_file(directory + "/reference.lst");
    ASSERT_NE(listing, "");

    std::vector<const window_loss*> cases = {&frozen_server};
    for (const window_loss& loss : losses) cases.push_back(&loss);
    for (const window_loss* each : cases) {
        const window_loss& loss = *each;
        SCOPED_TRACE(loss.what);
        x_server server(800, 600);
        if (server.display().empty()) GTEST_SKIP() << server.failure();
        // The program reads the horizons from a pipe, so that the window is
        // lost when half of them are drawn.
        const std::string pipe_path = directory + "/pipe.hor";
        unlink(pipe_path.c_str());
        ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
        child_process run(hzplot_command({"pipe.hor", "-m", "-o"}),
                          window_environment(server.display()), directory);
        run.write_input("out.lst\n");
        const auto deadline = steady_clock::now() + std::chrono::seconds(10);
        const int horizons = open_pipe_for_writing(pipe_path, deadline);
        ASSERT_GE(horizons, 0) << run.err();
        ASSERT_TRUE(write_before(horizons, first, deadline));
        const std::optional<std::string> id =
            find_window(server.display(), run, "hzplot - pipe.hor");
        ASSERT_TRUE(id) << run.err();
        ASSERT_TRUE(loss.lose(server, *id));
        EXPECT_TRUE(write_before(horizons, second, deadline));
        close(horizons);

        EXPECT_EQ(run.wait_for_exit(8), 1);
        EXPECT_EQ(run.err(), expected_message(loss, server.display()) + clamp_note(10000, 10000));
        const std::string written = read_file(directory + "/out.lst");
        EXPECT_TRUE(written == listing)
            << "the listing has " << written.size() << " bytes of " << listing.size();
    }
}

// A socket where Xlib looks for a display, which accepts connections (the
// kernel does, into the backlog) and never says a word, or says only the
// bytes given and then nothing: the Unix socket of display ":N", or TCP port
// 6000 + N on the loopback for "localhost:N.0", as ssh -X forwards.
class silent_display {
   public:
    explicit silent_display(bool tcp, std::string says = "") {
        open_socket(tcp);
        if (fd >= 0 && !says.empty()) speaker = std::thread([this, says] { answer_with(says); });
    }
    ~silent_display() {
        stop = true;
        if (speaker.joinable()) speaker.join();
        for (int accepted : connections) close(accepted);
        if (fd >= 0) close(fd);
        if (!path.empty()) unlink(path.c_str());
    }
    silent_display(const silent_display&) = delete;
    silent_display& operator=(const silent_display&) = delete;

    const std::string& display() const { return display_name; }

   private:
    // Accepts every connection, says says on it and keeps it open.
    void answer_with(const std::string& says) {
        while (!stop) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 50) != 1) continue;
            const int accepted = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted < 0) continue;
            connections.push_back(accepted);
            const ssize_t sent = send(accepted, says.data(), says.size(), MSG_NOSIGNAL);
            (void)sent;  // a client gone already has nothing to wait for
        }
    }

    void open_socket(bool tcp) {
        if (tcp) {
            for (int number = 50 + getpid() % 100; number < 400 && fd < 0; ++number) {
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<uint16_t>(6000 + number));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (listen_on(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof address))
                    display_name = "localhost:" + std::to_string(number) + ".0";
            }
            return;
        }
        mkdir("/tmp/.X11-unix", 01777);
        for (int number = 5000 + getpid() % 4000; number < 9999 && fd < 0; ++number) {
            const std::string candidate = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(candidate.c_str(), F_OK) == 0 || abstract_socket_answers(candidate))
                continue;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, candidate.c_str(), sizeof address.sun_path - 1);
            if (listen_on(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address)) {
                path = candidate;
                display_name = ":" + std::to_string(number);
            }
        }
    }
    bool listen_on(int family, const sockaddr* address, socklen_t length) {
        fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && bind(fd, address, length) == 0 && listen(fd, 8) == 0) return true;
        if (fd >= 0) close(fd);
        fd = -1;
        return false;
    }

    // Linux's X servers listen on an abstract socket of the same name too,
    // which Xlib tries first.
    static bool abstract_socket_answers(const std::string& name) {
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const bool taken =
            connect(probe, reinterpret_cast<sockaddr*>(&address),
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
        close(probe);
        return taken;
    }

    int fd = -1;
    std::string path;
    std::string display_name;
    std::atomic<bool> stop = false;  // set when the speaker is to end
    std::vector<int> connections;    // accepted by the speaker, kept open
    std::thread speaker;             // answers connections, when the display says anything
};

TEST(window_failure, a_display_that_never_answers_is_given_up_in_seconds) {
    silent_display local(false);
    silent_display remote(true);
    // The start of a setup reply: success, protocol 11.0, and no length.
    silent_display half_reply(false, std::string("\x01\x00\x0b\x00\x00\x00", 6));
    // A header that promises some 130 kB more.
    silent_display noise(false, "\x5a\x17\xc3\x09\x88\x41\xf0\x7e");
    for (const silent_display* silent : {&local, &remote, &half_reply, &noise})
        ASSERT_NE(silent->display(), "") << "no free display number or port for a silent display";
    const auto silence = [](const silent_display& silent) {
        return "the X display " + silent.display() +
               " accepted the connection but did not answer within 3 s";
    };
    const struct {
        const silent_display& silent;
        const char* device;
        int status;
        std::string err;
    } cases[] = {
        {local, "window", 1, "initgraph error: cannot open a window: " + silence(local) + ".\n"},
        {local, "", 0,
         "hzplot: no window: " + silence(local) + "\nhzplot: plot written to line12.png\n"},
        {remote, "window", 1, "initgraph error: cannot open a window: " + silence(remote) + ".\n"},
        {half_reply, "window", 1,
         "initgraph error: cannot open a window: " + silence(half_reply) + ".\n"},
        {half_reply, "", 0,
         "hzplot: no window: " + silence(half_reply) + "\nhzplot: plot written to line12.png\n"},
        {noise, "", 0,
         "hzplot: no window: " + silence(noise) + "\nhzplot: plot written to line12.png\n"},
    };
    // All at once: the suite waits for the time limit once.
    std::vector<std::string> directories;
    std::vector<std::unique_ptr<child_process>> runs;
    for (const auto& c : cases) {
        directories.push_back(directory_with_example());
        runs.push_back(std::make_unique<child_process>(
            hzplot_command({"line12.hor", "-m"}), window_environment(c.silent.display(), c.device),
            directories.back()));
        runs.back()->close_input();
    }
    const auto start = steady_clock::now();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(*cases[i].device != '\0' ? cases[i].device : "auto") + " on " +
                     cases[i].silent.display());
        EXPECT_EQ(runs[i]->wait_for_exit(8), cases[i].status);
        EXPECT_EQ(runs[i]->err(), cases[i].err);
        EXPECT_EQ(file_exists(directories[i] + "/line12.png"), cases[i].status == 0);
    }
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
}

// Whether the process maps an OpenGL library.
bool maps_opengl(pid_t pid) {
    const std::string maps = read_file("/proc/" + std::to_string(pid) + "/maps");
    return maps.find("libGL") != std::string::npos || maps.find("_dri.so") != std::string::npos;
}

TEST(window_failure, under_a_memory_limit_the_window_opens_without_opengl) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    x_server server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    const std::string directory = directory_with_example();
    for (const char* device : {"window", ""}) {
        SCOPED_TRACE(*device != '\0' ? device : "auto");
        child_process run(
            {"sh", "-c", "ulimit -v 300000 && exec \"$0\" line12.hor -m", HZPLOT_BINARY},
            window_environment(server.display(), device), directory);
        ASSERT_TRUE(find_window(server.display(), run, title)) << run.err();
        EXPECT_FALSE(maps_opengl(run.id()));
        run.write_input("\n");
        EXPECT_EQ(run.wait_for_exit(10), 0);
        EXPECT_EQ(run.err(), "");
    }
}

}  // namespace
