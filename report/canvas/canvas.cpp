/*
 * Draws report pages through cairo into a PDF, SVG, EPS or PNG file held in the caller's string,
 * and measures text on a canvas that has no output. canvas_load has to succeed first; a canvas
 * then takes drawing calls in pt and ends with canvas_close, which completes the file and frees
 * the canvas. Vector formats pass their bytes to collect as cairo produces them, while a PNG page
 * stays pixels until it is closed. cairo remembers an error in its own objects, so the drawing
 * calls return none and canvas_close gives its text, empty on success.
 */
#include "report/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "core/loaded_library.h"
#include "gfx/cairo.h"
#include "report/canvas/line_mask.h"

namespace {

// fontconfig, which cairo uses for the font: its configuration, read once,
// stays until FcFini.
void (*fc_fini)() = nullptr;
// Loading fills in fc_fini, which canvas_close calls when the last canvas goes.
const library_function fontconfig_functions[] = {needed<fc_fini>("FcFini")};
loaded_library fontconfig_library{"libfontconfig.so.1", "fontconfig (Debian: libfontconfig1)",
                                  fontconfig_functions};

int open_canvases = 0;  // made and not yet closed

}  // namespace

// Owns surface and cr until canvas_close. out is the caller's and must outlive the canvas, since
// cairo can still write to it during closing; it is nullptr on a measuring canvas.
struct canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    report_format format;
    int64_t stamp;
    std::string* out;
    std::string text;                       // the last text drawn or measured, ended by a zero
    // Stays 0 on other canvases, which is how canvas_clip knows that there are no pixel bounds to
    // keep.
    double scale = 0;                       // device pixels per pt of a PNG page
    int pixel_width = 0, pixel_height = 0;  // of a PNG page
    // Both ends are inclusive, so left > right means no clip.
    mask_bounds clip{0, 0, -1, -1};         // the pixels of the clip, where there is one
    // cairo's own default, so that mask lines and strokes agree before a width is set.
    double line_width = 2;
    cairo_surface_t* mask_surface = nullptr;  // between canvas_mask_begin and canvas_mask_paint
    // Its pixels are the memory of mask_surface, so the two are given up together.
    line_mask mask;
};

namespace {

// cairo calls this repeatedly with successive pieces of the file, so it must append and not
// assign.
cairo_status_t collect(void* into, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Takes over surface, even one that cairo failed to make: cairo_create then returns a context in
// the same error state, which canvas_close reports.
canvas* make(cairo_surface_t* surface, report_format format, int64_t stamp, std::string* out) {
    cairo_t* cr = cairo_calls::cairo_create(surface);
    cairo_calls::cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                        CAIRO_FONT_WEIGHT_NORMAL);
    // Unhinted: text measures the same on every surface and at every scale.
    cairo_font_options_t* options = cairo_calls::cairo_font_options_create();
    cairo_calls::cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_calls::cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_calls::cairo_set_font_options(cr, options);
    cairo_calls::cairo_font_options_destroy(options);
    ++open_canvases;
    canvas* c = new canvas{};
    c->surface = surface;
    c->cr = cr;
    c->format = format;
    c->stamp = stamp;
    c->out = out;
    return c;
}

// UTC, so that the date written does not depend on the machine's time zone; false where the
// stamp's year does not fit a tm.
bool utc(int64_t stamp, std::tm& when) {
    const auto t = static_cast<std::time_t>(stamp);
    return gmtime_r(&t, &when) != nullptr;
}

// cairo dates an EPS file by the clock: the stamp replaces it.
void date_eps(std::string& file, int64_t stamp) {
    std::tm when;
    if (!utc(stamp, when)) return;
    // The leading newline ties the key to the start of a line. Where it is not found, the file is
    // left as it is.
    const std::string key = "\n%%CreationDate: ";
    const size_t at = file.find(key);
    if (at == std::string::npos) return;
    const size_t line_end = file.find('\n', at + key.size());
    if (line_end == std::string::npos) return;
    char date[40];
    std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &when);
    file.replace(at + key.size(), line_end - at - key.size(), date);
}

// cairo names an SVG file's surfaces by a count kept for the whole process:
// they are numbered again from 1 in order of appearance.
void renumber_svg_surfaces(std::string& file) {
    const std::string key = "surface";
    // From cairo's number to the new one, so that references still match their definitions:
    // surface12, surface15, surface12 become surface1, surface2, surface1.
    std::map<std::string, std::string> numbers;
    std::string out;
    out.reserve(file.size());
    // The input before done is already in out.
    size_t done = 0;
    for (size_t at = file.find(key); at != std::string::npos; at = file.find(key, at)) {
        size_t end = at + key.size();
        while (end < file.size() && file[end] >= '0' && file[end] <= '9') ++end;
        // The word without a number is not copied here: done stays behind, so the next append
        // carries it along.
        if (end == at + key.size()) {
            at = end;
            continue;
        }
        const std::string number = file.substr(at + key.size(), end - at - key.size());
        // An entry already there is left alone, so size() + 1 counts only for a number's first
        // appearance.
        auto [entry, added] = numbers.try_emplace(number, std::to_string(numbers.size() + 1));
        out.append(file, done, at + key.size() - done);
        out += entry->second;
        done = at = end;
    }
    out.append(file, done, std::string::npos);
    file.swap(out);
}

// The length of the UTF-8 sequence at the start of text, 0 when it is not
// one that cairo takes (overlong, a surrogate, beyond U+10FFFF, cut short).
size_t utf8_length(std::string_view text) {
    // text must not be empty, as its first byte is read at once; the loop in zero_ended sees to
    // that.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(0);
    if (b < 0x80) return 1;
    size_t n = 0;
    uint32_t code = 0;
    // Bytes 80 to C1 end in the last branch: they are continuation bytes, or could only start an
    // overlong form.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, code = b & 0x07;
    } else {
        return 0;
    }
    if (text.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each further byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        code = code << 6 | (byte(i) & 0x3F);
    }
    // The least code that needs n bytes, by n. E0 80 80 gives 0, below 0x800, and is refused as
    // overlong.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

// The text as cairo can show it: each byte of what is not UTF-8, and each
// control character, as \xNN.
const char* zero_ended(canvas* c, std::string_view text) {
    // The pointer returned is into c->text, so it holds only until the next text is drawn or
    // measured on this canvas.
    c->text.clear();
    while (!text.empty()) {
        const size_t n = utf8_length(text);
        const auto b = static_cast<unsigned char>(text[0]);
        // A zero byte is caught here too and becomes \x00, so it cannot cut the text short.
        if (n == 0 || b < 0x20 || b == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            c->text += escaped;
            // Only one byte is dropped, and the rest is looked at afresh: E2 82 41 gives \xE2,
            // \x82 and then A.
            text.remove_prefix(1);
        } else {
            c->text.append(text.substr(0, n));
            text.remove_prefix(n);
        }
    }
    return c->text.c_str();
}

}  // namespace

// With png as the format and no out, canvas_close neither encodes an image nor edits a file.
canvas* canvas_for_measuring() {
    return make(cairo_calls::cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), report_format::png,
                0, nullptr);
}

canvas* canvas_for_page(report_format format, double width, double height, int dpi, int64_t stamp,
                        std::string* out) {
    cairo_surface_t* surface = nullptr;
    switch (format) {
        case report_format::pdf: {
            surface = cairo_calls::cairo_pdf_surface_create_for_stream(collect, out, width, height);
            cairo_calls::cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                                        "hzplot");
            std::tm when;
            if (utc(stamp, when)) {
                char date[32];
                std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &when);
                cairo_calls::cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                                            date);
            }
            break;
        }
        case report_format::svg:
            surface = cairo_calls::cairo_svg_surface_create_for_stream(collect, out, width, height);
            cairo_calls::cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
            break;
        case report_format::eps:
            surface = cairo_calls::cairo_ps_surface_create_for_stream(collect, out, width, height);
            // Has to come before anything is drawn.
            cairo_calls::cairo_ps_surface_set_eps(surface, 1);
            break;
        case report_format::png: {
            // 72 pt make an inch: a width of 360 pt at 144 dpi has scale 2 and 720 pixels.
            const double scale = dpi / 72.0;
            const auto pixel_width = static_cast<int>(std::lround(width * scale));
            const auto pixel_height = static_cast<int>(std::lround(height * scale));
            surface = cairo_calls::cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixel_width,
                                                              pixel_height);
            canvas* c = make(surface, format, stamp, out);
            // Lets callers draw in pt as on the other formats. The mask bypasses cairo's scaling,
            // so its functions multiply by scale themselves.
            cairo_calls::cairo_scale(c->cr, scale, scale);
            c->scale = scale;
            c->pixel_width = pixel_width;
            c->pixel_height = pixel_height;
            return c;
        }
    }
    return make(surface, format, stamp, out);
}

std::string canvas_close(canvas* c) {
    // Read before the context is destroyed, as a drawing error is kept there.
    cairo_status_t status = cairo_calls::cairo_status(c->cr);
    if (c->format != report_format::png || c->out == nullptr) cairo_calls::cairo_show_page(c->cr);
    cairo_calls::cairo_destroy(c->cr);
    if (status == CAIRO_STATUS_SUCCESS && c->out != nullptr && c->format == report_format::png) {
        cairo_calls::cairo_surface_flush(c->surface);
        status = cairo_calls::cairo_surface_write_to_png_stream(c->surface, collect, c->out);
    }
    // Vector surfaces write what is left of the file here, so the status is asked for afterwards
    // and out is edited only later.
    cairo_calls::cairo_surface_finish(c->surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_calls::cairo_surface_status(c->surface);
    cairo_calls::cairo_surface_destroy(c->surface);
    if (status == CAIRO_STATUS_SUCCESS && c->format == report_format::eps) {
        date_eps(*c->out, c->stamp);
    }
    if (status == CAIRO_STATUS_SUCCESS && c->format == report_format::svg) {
        renumber_svg_surfaces(*c->out);
    }
    delete c;
    // cairo keeps the font faces it made, and fontconfig its configuration,
    // in caches that a leak checker takes for lost at exit: none is needed
    // once no canvas is open.
    if (--open_canvases == 0) {
        // cairo goes first, because its cached fonts hold fontconfig objects that must be released
        // before FcFini.
        cairo_calls::cairo_debug_reset_static_data();
        fc_fini();
    }
    return status == CAIRO_STATUS_SUCCESS ? std::string()
                                          : cairo_calls::cairo_status_to_string(status);
}

// The width is the advance, so trailing spaces count; ascent and descent are the font's and do not
// vary with the text.
text_size canvas_measure(canvas* c, std::string_view text, double size) {
    cairo_calls::cairo_set_font_size(c->cr, size);
    cairo_text_extents_t extents;
    cairo_calls::cairo_text_extents(c->cr, zero_ended(c, text), &extents);
    cairo_font_extents_t font;
    cairo_calls::cairo_font_extents(c->cr, &font);
    return {extents.x_advance, font.ascent, font.descent};
}

// rgb is 0xRRGGBB: 0xFF8000 gives 1, 128 / 255 and 0. Higher bits are ignored.
void canvas_colour(canvas* c, uint32_t rgb) {
    cairo_calls::cairo_set_source_rgb(c->cr, ((rgb >> 16) & 255) / 255.0,
                                      ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

void canvas_paint(canvas* c) { cairo_calls::cairo_paint(c->cr); }

void canvas_line_width(canvas* c, double width) {
    c->line_width = width;
    cairo_calls::cairo_set_line_width(c->cr, width);
}

double canvas_pixels_per_pt(const canvas* c) { return c->scale; }

// For PNG pages only. The clip and line width are taken over here, so set them before; later
// changes do not reach this mask.
void canvas_mask_begin(canvas* c) {
    c->mask_surface =
        cairo_calls::cairo_image_surface_create(CAIRO_FORMAT_A8, c->pixel_width, c->pixel_height);
    unsigned char* pixels = cairo_calls::cairo_image_surface_get_data(c->mask_surface);
    if (pixels == nullptr) return;  // out of memory: the surface says so, and nothing is drawn
    const mask_bounds page{0, 0, c->pixel_width - 1, c->pixel_height - 1};
    mask_start(c->mask, pixels, c->pixel_width, c->pixel_height,
               cairo_calls::cairo_image_surface_get_stride(c->mask_surface),
               c->clip.left <= c->clip.right ? c->clip : page, c->line_width * c->scale);
}

void canvas_mask_line(canvas* c, double x0, double y0, double x1, double y1) {
    if (c->mask.pixels == nullptr) return;
    const double s = c->scale;
    mask_segment(c->mask, x0 * s, y0 * s, x1 * s, y1 * s);
}

void canvas_mask_paint(canvas* c) {
    // Segments may still be waiting in the queue and must be in the pixels before cairo reads
    // them.
    if (c->mask.pixels != nullptr) mask_draw_queued(c->mask);
    // A mask cairo could not make puts the page in error, which canvas_close reports.
    cairo_calls::cairo_surface_mark_dirty(c->mask_surface);
    cairo_calls::cairo_save(c->cr);
    // The mask is already in device pixels, so the page's scale must not be applied again.
    cairo_calls::cairo_identity_matrix(c->cr);
    cairo_calls::cairo_mask_surface(c->cr, c->mask_surface, 0, 0);
    cairo_calls::cairo_restore(c->cr);
    cairo_calls::cairo_surface_destroy(c->mask_surface);
    c->mask_surface = nullptr;
    // Drops the pointer to the pixels, which went with the surface.
    c->mask = {};
}

void canvas_line_style(canvas* c, bool round) {
    cairo_calls::cairo_set_line_join(c->cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_calls::cairo_set_line_cap(c->cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
}

void canvas_dash(canvas* c, double on, double off) {
    const double dashes[2] = {on, off};
    // With on at 0 or less, no lengths are passed and lines are solid again.
    cairo_calls::cairo_set_dash(c->cr, dashes, on > 0 ? 2 : 0, 0);
}

// The path grows until a stroke, fill or clip uses it up.
void canvas_move_to(canvas* c, double x, double y) { cairo_calls::cairo_move_to(c->cr, x, y); }

void canvas_line_to(canvas* c, double x, double y) { cairo_calls::cairo_line_to(c->cr, x, y); }

void canvas_rectangle(canvas* c, double x, double y, double width, double height) {
    cairo_calls::cairo_rectangle(c->cr, x, y, width, height);
}

void canvas_stroke(canvas* c) { cairo_calls::cairo_stroke(c->cr); }

void canvas_fill(canvas* c) { cairo_calls::cairo_fill(c->cr); }

void canvas_clip(canvas* c, double x, double y, double width, double height) {
    // The pixels the clip reaches into, for the mask; within the page, which
    // the clip rectangles of a figure are.
    const double s = c->scale;
    // Rounded outwards to whole pixels: at scale 2, x 10.25 and width 4.75 reach from 20.5 to 30,
    // so pixels 20 to 29.
    if (s > 0)
        c->clip = {
            static_cast<int>(std::clamp(std::floor(x * s), 0.0, c->pixel_width - 1.0)),
            static_cast<int>(std::clamp(std::floor(y * s), 0.0, c->pixel_height - 1.0)),
            static_cast<int>(std::clamp(std::ceil((x + width) * s) - 1, 0.0, c->pixel_width - 1.0)),
            static_cast<int>(
                std::clamp(std::ceil((y + height) * s) - 1, 0.0, c->pixel_height - 1.0))};
    // Undone by canvas_unclip, so the two must be paired. Stroke or fill an open path first, or it
    // would become part of the clip.
    cairo_calls::cairo_save(c->cr);
    cairo_calls::cairo_rectangle(c->cr, x, y, width, height);
    cairo_calls::cairo_clip(c->cr);
}

void canvas_unclip(canvas* c) {
    c->clip = {0, 0, -1, -1};
    // Also takes back the colour, line style and dash set since canvas_clip.
    cairo_calls::cairo_restore(c->cr);
}

void canvas_text(canvas* c, double x, double y, std::string_view text, double size, bool upward) {
    cairo_calls::cairo_set_font_size(c->cr, size);
    cairo_calls::cairo_save(c->cr);
    // Moving before turning makes (x, y) the start of the baseline either way. y grows downwards,
    // so the negative angle turns the text upwards.
    cairo_calls::cairo_translate(c->cr, x, y);
    if (upward) cairo_calls::cairo_rotate(c->cr, -M_PI / 2);
    cairo_calls::cairo_move_to(c->cr, 0, 0);
    cairo_calls::cairo_show_text(c->cr, zero_ended(c, text));
    cairo_calls::cairo_restore(c->cr);
}

result canvas_load() {
    result r = load_cairo();
    // fontconfig is tried only once cairo has loaded, so the result tells of the first failure.
    if (r.ok()) r = load(fontconfig_library);
    return r;
}
