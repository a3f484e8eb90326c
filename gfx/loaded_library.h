// Libraries loaded when a device first wants them rather than at start: they
// and what they link take milliseconds to load and relocate, which every run
// that does not use them would pay for nothing.
#pragma once

#include <string>

namespace gfx {

// A library to load once; what the attempt gave is kept for later calls.
struct loaded_library {
    loaded_library(const char* file, const char* name, const char* (*look_up)(void*))
        : file(file), name(name), look_up(look_up) {}

    const char* file;  // as dlopen takes it: "libcairo.so.2"
    const char* name;  // for messages: "cairo (Debian: libcairo2)"
    // Looks the device's functions up in the library handle; the name of one
    // it lacks, or nullptr when all are there.
    const char* (*look_up)(void* handle);
    void* handle = nullptr;
    std::string failure;  // why it could not be loaded, once tried
};

// Loads library and looks its functions up, the first time; false with
// reason ("cannot load NAME: ...", or "FILE has no FUNCTION") when that failed.
bool load(loaded_library& library, std::string& reason);

}  // namespace gfx
