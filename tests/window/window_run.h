// What the tests of the built program in a window share: the example in a
// directory of its own, the environment of a window run, the command line.
#pragma once

#include <string>
#include <vector>

#include "tests/window/x_session.h"

// A fresh directory holding a copy of examples/line12.hor, so that the label,
// the title and any listing stay short and local.
std::string directory_with_example();

// hzplot with device on display, everything else as run_hzplot has it.
environment window_environment(const std::string& display, const char* device = "window");

// The built program with args.
std::vector<std::string> hzplot_command(std::vector<std::string> args);
