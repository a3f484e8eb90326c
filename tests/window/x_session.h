// A private X server for a test, programs started on it, and the X tools
// that find, photograph, type into and close their windows.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/gfx/rgb_image.h"

using environment = std::vector<std::pair<std::string, std::string>>;  // "" value: unset

// Xvfb with one screen of width by height pixels, 24 bits deep, stopped when
// the object goes.
class x_server {
   public:
    x_server(int width, int height);
    ~x_server();
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;

    // ":N" once the server accepts clients; "" when it could not be started,
    // and failure() says why.
    const std::string& display() const { return display_name; }
    const std::string& failure() const { return why_not; }

    // Ends the server at once, as a crash would; its display name stays.
    void kill_now();

    // Stops the server (SIGSTOP): it keeps its connections and answers none.
    bool freeze();

   private:
    pid_t pid = -1;
    std::string display_name;
    std::string why_not;
};

// A program running with a pipe on its standard input; its output streams go
// to files. Killed when the object goes, if still running.
class child_process {
   public:
    // arguments[0] is the program, looked up in PATH when it has no slash.
    child_process(const std::vector<std::string>& arguments, const environment& env,
                  const std::string& directory = "");
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    void write_input(const std::string& text);
    void close_input();

    // The exit status (128 + signal when killed by one), or nothing when the
    // program still runs after timeout_seconds.
    std::optional<int> wait_for_exit(double timeout_seconds);
    bool running();

    std::string out() const;
    std::string err() const;
    pid_t id() const { return pid; }

   private:
    pid_t pid = -1;
    int input = -1;
    std::optional<int> status;
    std::string output_directory;
};

// Runs a tool to its end; its standard output, or nothing when it failed or
// took longer than timeout_seconds.
std::optional<std::string> run_tool(const std::vector<std::string>& arguments,
                                    const std::string& display, double timeout_seconds = 10);

// The X window id of the window of owner titled title (the readout of the
// pointer may follow it), waiting for it to appear; nothing when it did not
// within timeout_seconds.
std::optional<std::string> find_window(const std::string& display, const child_process& owner,
                                       const std::string& title, double timeout_seconds = 10);

// The contents of window id as RGB, taken with xwd; width 0 when that failed.
rgb_image photograph_window(const std::string& display, const std::string& id);

// Asks window id to close, as a window manager does for its close button
// (a WM_DELETE_WINDOW message). False when it could not be sent.
bool ask_window_to_close(const std::string& display, const std::string& id);
