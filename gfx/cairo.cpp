/*
 * Holds one pointer per listed cairo function, null at first, so load_cairo must succeed before
 * any call through them.
 */
#include "gfx/cairo.h"

#include "core/loaded_library.h"

namespace cairo_calls {
#define HZ_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
HZ_CAIRO_FUNCTIONS(HZ_CAIRO_POINTER)
#undef HZ_CAIRO_POINTER
}  // namespace cairo_calls

namespace {

// The same list makes pointers and table entries, so the two cannot drift apart.
#define HZ_CAIRO_ENTRY(name) needed<cairo_calls::name>(#name),
const library_function cairo_functions[] = {HZ_CAIRO_FUNCTIONS(HZ_CAIRO_ENTRY)};
#undef HZ_CAIRO_ENTRY

loaded_library cairo_library{"libcairo.so.2", "cairo (Debian: libcairo2)", cairo_functions};

}  // namespace

result load_cairo() { return load(cairo_library); }
