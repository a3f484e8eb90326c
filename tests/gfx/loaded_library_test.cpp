// Loading a library on first use: its functions filled in at their types, an
// optional one allowed to be missing, and a failure said once and kept.
#include "core/loaded_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

decltype(&::strlen) found_strlen = nullptr;
void (*missing_function)() = nullptr;

TEST(loaded_library, fills_in_functions_and_keeps_what_the_attempt_gave) {
    const library_function present[] = {
        needed<found_strlen>("strlen"),
        optional<missing_function>("hz_no_such_function"),
    };
    const library_function lacking[] = {needed<missing_function>("hz_no_such_function")};
    const struct {
        const char* what;
        const char* file;
        std::span<const library_function> functions;
        const char* failure;  // nullptr: loads
    } cases[] = {
        {"all needed there, the optional one missing", "libc.so.6", present, nullptr},
        {"a needed function missing", "libc.so.6", lacking, "libc.so.6 has no hz_no_such_function"},
        {"no such library", "libhz-absent.so.9", present, "cannot load absent (Debian: none): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        found_strlen = nullptr;
        loaded_library library(c.file, "absent (Debian: none)", c.functions);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const result loaded = load(library);
            if (c.failure == nullptr) {
                ASSERT_TRUE(loaded.ok()) << loaded.message;
                ASSERT_NE(found_strlen, nullptr);
                EXPECT_EQ(found_strlen("four"), 4u);
                EXPECT_EQ(missing_function, nullptr);
            } else {
                EXPECT_FALSE(loaded.ok());
                EXPECT_EQ(loaded.message.substr(0, std::strlen(c.failure)), c.failure);
                EXPECT_EQ(loaded.message, library.reason);  // the second attempt says the same
            }
        }
    }
}

}  // namespace
