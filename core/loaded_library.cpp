#include "core/loaded_library.h"

#include <dlfcn.h>

namespace {

// Fills in the functions of the library at handle; the name of a needed one
// it lacks, or nullptr when all are there.
const char* look_up(const loaded_library& library, void* handle) {
    for (const library_function& function : library.functions) {
        void* address = dlsym(handle, function.name);
        if (address == nullptr && !function.optional) return function.name;
        function.take(address);
    }
    return nullptr;
}

}  // namespace

result load(loaded_library& library) {
    if (library.handle != nullptr) return success();
    if (library.reason.empty()) {
        if (void* handle = dlopen(library.file, RTLD_NOW | RTLD_LOCAL); handle == nullptr) {
            library.reason = std::string("cannot load ") + library.name + ": " + dlerror();
        } else if (const char* missing = look_up(library, handle); missing != nullptr) {
            library.reason = std::string(library.file) + " has no " + missing;
        } else {
            library.handle = handle;
            return success();
        }
    }
    return failure(library.reason);
}
