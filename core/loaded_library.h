// Libraries loaded when a device first wants them rather than at start: they
// and what they link take milliseconds to load and relocate, which every run
// that does not use them would pay for nothing.
//
// A user lists the functions it calls, each as a pointer of the function's own
// type that load fills in:
//
//     decltype(&::cairo_create) cairo_create = nullptr;
//     const library_function cairo_functions[] = {needed<cairo_create>("cairo_create")};
//     loaded_library cairo{"libcairo.so.2", "cairo (Debian: libcairo2)", cairo_functions};
#pragma once

#include <span>
#include <string>
#include <type_traits>

#include "core/result.h"

// One function to look up in a library, and where its address goes.
struct library_function {
    const char* name;             // as the library exports it
    void (*take)(void* address);  // stores address in the pointer, at its type
    bool optional;                // its absence is no failure; the pointer stays null
};

// A function the library must have, whose address goes to pointer.
template <auto& pointer>
library_function needed(const char* name) {
    using function_pointer = std::remove_reference_t<decltype(pointer)>;
    return {name, [](void* address) { pointer = reinterpret_cast<function_pointer>(address); },
            false};
}

// A function that older versions of the library lack.
template <auto& pointer>
library_function optional(const char* name) {
    library_function function = needed<pointer>(name);
    function.optional = true;
    return function;
}

// A library to load once; what the attempt gave is kept for later calls.
struct loaded_library {
    loaded_library(const char* file, const char* name, std::span<const library_function> functions)
        : file(file), name(name), functions(functions) {}

    const char* file;  // as dlopen takes it: "libcairo.so.2"
    const char* name;  // for messages: "cairo (Debian: libcairo2)"
    std::span<const library_function> functions;
    void* handle = nullptr;  // set once the library and its functions are there
    std::string reason;      // why it could not be loaded, once tried
};

// Loads library and looks its functions up, the first time; a failure
// ("cannot load NAME: ...", or "FILE has no FUNCTION") when that failed.
result load(loaded_library& library);
