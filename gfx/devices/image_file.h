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

// An image file on its way to path, from a device's open to its complete.
//
// A new file or a regular one is written under a temporary name beside it
// (PATH.partial-PID-N, the name cut to the longest its directory allows).
// open makes it and removes it again, so that a path that cannot be written
// is refused before the data are read; commit makes it anew, writes it and
// renames it to path once whole, so that a write that fails or dies midway
// leaves the old file as it was, and a hard link to the old file keeps the
// old bytes. A file replaced keeps its
// permission bits; one the user could not write is refused. Anything else
// (a device, a pipe, a symbolic link) is written in place by commit:
// renaming would replace it, not write to it. A failed close counts too.
// Each message says "cannot write the image "PATH": REASON". Path "-" is
// standard output, written where it stands by commit.
//
// The temporary is removed where the commit fails, when the image_file goes,
// and by graph_remove_partial_image.
class image_file {
   public:
    explicit image_file(std::string path) : path(std::move(path)) {}
    ~image_file() { discard(); }
    image_file(const image_file&) = delete;
    image_file& operator=(const image_file&) = delete;

    result open();
    // Writes the image with write; each commit writes the file anew.
    result commit(const image_writer& write);
    // Removes the temporary, if there is one.
    void discard();

   private:
    std::string prepare();
    result write_standard_output(const image_writer& write);
    std::string write_temporary(const image_writer& write);

    std::string path;       // where the image goes
    std::string temporary;  // the temporary name; empty when there is none
    int fd = -1;            // the temporary, open while it is made and written
    bool in_place = false;  // commit writes to path itself
};

// Why an image may not be written at path: it names a file given to
// graph_protect_file ("the image "PATH" would overwrite the horizon file
// "NAME""); empty when it may.
std::string protected_file_conflict(const std::string& path);

// A device that writes its image to path through an image_file when the plot
// is complete, the image being what encode puts into the file.
using raster_encoder = std::string (*)(FILE* file, const framebuffer& pixels);
std::unique_ptr<device> make_image_file_device(std::string path, raster_encoder encode);

}  // namespace gfx
