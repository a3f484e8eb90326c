// What the image devices share: a device that writes the finished
// framebuffer to a file, and the opening, closing and error text around it;
// and which files no image, raster or vector, may be written over.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "gfx/device.h"

namespace gfx {

// Writes the image to an open file; returns "" or why it failed.
using image_writer = std::string (*)(FILE* file, const framebuffer& pixels);

// Why an image may not be written at path: it names a file given to
// graph_protect_file ("the image "PATH" would overwrite the horizon file
// "NAME""); empty when it may.
std::string protected_file_conflict(const std::string& path);

// A device that writes its image to path when the plot is complete: it
// creates path and writes the image with write, a failed close counting too;
// on failure the error says "cannot write the image "PATH": REASON".
std::unique_ptr<device> make_image_file_device(std::string path, image_writer write);

}  // namespace gfx
