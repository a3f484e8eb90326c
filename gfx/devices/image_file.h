// What the image devices share: the one way an image file is written, a
// device that writes the finished framebuffer to a file, and which files no
// image, raster or vector, may be written over.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"
#include "gfx/device.h"

namespace gfx {

// Puts the image into an open file; returns "" or why it failed.
using image_writer = std::function<std::string(FILE* file)>;

// Writes the image file at path with write. A new file or a regular one is
// written under a temporary name beside it (PATH.partial-PID-N, the name cut
// to the longest its directory allows) and renamed
// to path once whole, so that a write that fails or dies midway leaves the
// old file as it was, and a hard link to the old file keeps the old bytes.
// Anything else (a device, a pipe, a symbolic link) is written in place:
// renaming would replace it, not write to it. A failed close counts too. The
// message says "cannot write the image "PATH": REASON".
result write_image_file(const std::string& path, const image_writer& write);

// Why an image may not be written at path: it names a file given to
// graph_protect_file ("the image "PATH" would overwrite the horizon file
// "NAME""); empty when it may.
std::string protected_file_conflict(const std::string& path);

// A device that writes its image to path with write_image_file when the plot
// is complete, the image being what encode puts into the file.
using raster_encoder = std::string (*)(FILE* file, const framebuffer& pixels);
std::unique_ptr<device> make_image_file_device(std::string path, raster_encoder encode);

}  // namespace gfx
