// Writing a finished file whole or not at all.
#pragma once

#include <string>

// Writes bytes to path under a temporary name in the same directory, then
// renames it, so that no half-written file ever has the name; a path that is
// not a regular file (a device, a pipe) is written in place, and "-" is
// standard output. Returns "" or why it failed.
std::string write_file(const std::string& path, const std::string& bytes);
