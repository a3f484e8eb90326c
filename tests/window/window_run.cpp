/*
 * Prepares runs of the built program in a window: the example's directory, the environment and the
 * argument list.
 */
#include "tests/window/window_run.h"

#include "tests/run_binary.h"

std::string directory_with_example() {
    const std::string directory = make_temp_dir();
    write_file(directory + "/line12.hor",
               read_file(std::string(HZPLOT_SOURCE_DIR) + "/examples/line12.hor"));
    return directory;
}

environment window_environment(const std::string& display, const char* device) {
    // child_process removes a variable given as empty, so device "" leaves HZPLOT_DEVICE unset
    // rather than blank.
    return {{"HZPLOT_DEVICE", device},
            {"DISPLAY", display},
            {"WAYLAND_DISPLAY", ""},
            {"HZPLOT_SCREEN", ""},
            {"SOURCE_DATE_EPOCH", "668164023"}};
}

std::vector<std::string> hzplot_command(std::vector<std::string> args) {
    args.insert(args.begin(), HZPLOT_BINARY);
    return args;
}
