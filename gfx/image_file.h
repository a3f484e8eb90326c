// What the PNG and SVG devices share: a device that writes the finished
// framebuffer to a file, and the opening, closing and error text around it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "gfx/device.h"

namespace gfx {

// Writes the image to an open file; returns "" or why it failed.
using image_writer = std::string (*)(FILE* file, const framebuffer& pixels);

// Creates path and writes the image with write; a failed close counts too.
// On failure error says "cannot write the image "PATH": REASON".
bool write_image_file(const std::string& path, const framebuffer& pixels, image_writer write,
                      std::string& error);

// A device that writes its image to path when the plot is complete.
std::unique_ptr<device> make_image_file_device(std::string path, image_writer write);

}  // namespace gfx
