// The image device: the framebuffer goes to a palette PNG when the plot is
// complete. libpng leaves a failed write by longjmp, which goes no further
// than encode below. Nothing that varies between runs (no time chunk) is written, so the
// same pixels always give the same bytes.
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/devices/image_file.h"

namespace gfx {
namespace {

// Shared by the libpng callbacks. Plain data only: libpng leaves a failed
// write by longjmp.
struct write_context {
    FILE* file = nullptr;
    int write_errno = 0;     // errno of a failed fwrite or fflush, 0 if none
    char message[200] = "";  // libpng's own reason for a failure
};

[[noreturn]] void on_error(png_structp png, png_const_charp text) {
    auto* context = static_cast<write_context*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", text);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}  // nothing to report: the file is still right

void on_write(png_structp png, png_bytep data, size_t length) {
    auto* context = static_cast<write_context*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, context->file) != length) {
        context->write_errno = errno;
        png_error(png, "write error");
    }
}

void on_flush(png_structp png) {
    auto* context = static_cast<write_context*>(png_get_io_ptr(png));
    if (std::fflush(context->file) != 0) {
        context->write_errno = errno;
        png_error(png, "write error");
    }
}

// Two palette indices to a byte, the first in the high half, as a 4-bit PNG
// row holds them (a plain loop the compiler vectorises, where libpng's own
// packing goes pixel by pixel).
void pack_row(const uint8_t* from, int width, png_bytep row) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i)
        row[i] = static_cast<png_byte>((from[2 * i] & 15) << 4 | (from[2 * i + 1] & 15));
    if (width % 2 != 0) row[pairs] = static_cast<png_byte>((from[width - 1] & 15) << 4);
}

// Writes the whole image to context.file; false once libpng has failed.
// Nothing with a destructor may live between the setjmp and the calls that
// can longjmp back to it.
bool encode(write_context& context, const framebuffer& pixels, png_bytep row) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
    if (png == nullptr) {
        std::snprintf(context.message, sizeof context.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(context.message, sizeof context.message, "out of memory");
        return false;
    }
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = static_cast<png_byte>(palette_rgb[i] >> 16);
        palette[i].green = static_cast<png_byte>(palette_rgb[i] >> 8);
        palette[i].blue = static_cast<png_byte>(palette_rgb[i]);
    }

    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &context, on_write, on_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
                 static_cast<png_uint_32>(pixels.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    // A plot is mostly runs of one colour, on which zlib's default search for
    // matches walks long hash chains; run-length matching finds the same runs
    // in a fraction of the time, with files about as small.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        pack_row(pixels.pixels + static_cast<size_t>(y) * static_cast<size_t>(pixels.width),
                 pixels.width, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string png_of(FILE* file, const framebuffer& pixels) {
    write_context context;
    context.file = file;
    std::vector<png_byte> row((static_cast<size_t>(pixels.width) + 1) / 2);
    if (encode(context, pixels, row.data())) return {};
    return context.write_errno != 0 ? std::strerror(context.write_errno) : context.message;
}

}  // namespace

std::unique_ptr<device> make_png_device(std::string path) {
    return make_image_file_device(std::move(path), png_of);
}

}  // namespace gfx
