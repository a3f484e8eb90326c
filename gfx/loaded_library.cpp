/*
 * Loads a shared library on first use and remembers the outcome, success in handle and failure as
 * text.
 */
#include "gfx/loaded_library.h"

#include <dlfcn.h>

namespace gfx {

bool load(loaded_library& library, std::string& reason) {
    if (library.handle != nullptr) return true;
    // A non-empty failure marks an attempt already made, so later calls repeat its reason without
    // another dlopen.
    if (library.failure.empty()) {
        if (void* handle = dlopen(library.file, RTLD_NOW | RTLD_LOCAL); handle == nullptr) {
            library.failure = std::string("cannot load ") + library.name + ": " + dlerror();
        } else if (const char* missing = library.look_up(handle); missing != nullptr) {
            library.failure = std::string(library.file) + " has no " + missing;
        } else {
            library.handle = handle;
            return true;
        }
    }
    reason = library.failure;
    return false;
}

}  // namespace gfx
