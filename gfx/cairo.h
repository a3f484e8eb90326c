// cairo's functions, looked up in the library when a vector file or a report
// figure first wants them: cairo and what it links (pixman, fontconfig,
// freetype, X11) take milliseconds to load, which every other run would pay
// for nothing. The pointers carry the names of the library's own functions.
#pragma once

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "core/result.h"

#define HZ_CAIRO_FUNCTIONS(F)                \
    F(cairo_clip)                            \
    F(cairo_create)                          \
    F(cairo_debug_reset_static_data)         \
    F(cairo_destroy)                         \
    F(cairo_fill)                            \
    F(cairo_font_extents)                    \
    F(cairo_font_options_create)             \
    F(cairo_font_options_destroy)            \
    F(cairo_font_options_set_hint_metrics)   \
    F(cairo_font_options_set_hint_style)     \
    F(cairo_identity_matrix)                 \
    F(cairo_image_surface_create)            \
    F(cairo_image_surface_get_data)          \
    F(cairo_image_surface_get_stride)        \
    F(cairo_line_to)                         \
    F(cairo_mask_surface)                    \
    F(cairo_move_to)                         \
    F(cairo_paint)                           \
    F(cairo_pdf_surface_create_for_stream)   \
    F(cairo_pdf_surface_set_metadata)        \
    F(cairo_ps_surface_create_for_stream)    \
    F(cairo_ps_surface_set_eps)              \
    F(cairo_rectangle)                       \
    F(cairo_restore)                         \
    F(cairo_rotate)                          \
    F(cairo_save)                            \
    F(cairo_scale)                           \
    F(cairo_select_font_face)                \
    F(cairo_set_font_options)                \
    F(cairo_set_dash)                        \
    F(cairo_set_font_size)                   \
    F(cairo_set_line_cap)                    \
    F(cairo_set_line_join)                   \
    F(cairo_set_line_width)                  \
    F(cairo_set_miter_limit)                 \
    F(cairo_set_source_rgb)                  \
    F(cairo_show_page)                       \
    F(cairo_show_text)                       \
    F(cairo_status)                          \
    F(cairo_status_to_string)                \
    F(cairo_stroke)                          \
    F(cairo_surface_destroy)                 \
    F(cairo_surface_finish)                  \
    F(cairo_surface_flush)                   \
    F(cairo_surface_mark_dirty)              \
    F(cairo_surface_status)                  \
    F(cairo_surface_write_to_png_stream)     \
    F(cairo_svg_surface_create_for_stream)   \
    F(cairo_svg_surface_restrict_to_version) \
    F(cairo_text_extents)                    \
    F(cairo_translate)

namespace cairo_calls {
#define HZ_CAIRO_POINTER(name) extern decltype(&::name) name;
HZ_CAIRO_FUNCTIONS(HZ_CAIRO_POINTER)
#undef HZ_CAIRO_POINTER
}  // namespace cairo_calls

// Loads cairo and looks its functions up, the first time; a failure that
// says why when that failed.
result load_cairo();
