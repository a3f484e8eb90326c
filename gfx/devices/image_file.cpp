#include "gfx/devices/image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "gfx/raster/state.h"

namespace gfx {
namespace {

bool write_image_file(const std::string& path, const framebuffer& pixels, image_writer write,
                      std::string& error) {
    const std::string failure = "cannot write the image \"" + path + "\": ";
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = failure + std::strerror(errno);
        return false;
    }
    std::string reason = write(file, pixels);
    errno = 0;
    if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno != 0 ? errno : EIO);
    if (reason.empty()) return true;
    error = failure + reason;
    return false;
}

struct image_file_device final : device {
    image_file_device(std::string path, image_writer write) : path(std::move(path)), write(write) {}

    bool open(const framebuffer&, std::string& error) override {
        error = protected_file_conflict(path);
        return error.empty();
    }

    bool complete(const framebuffer& pixels, std::string& error) override {
        return write_image_file(path, pixels, write, error);
    }
    std::string output_path() const override { return path; }
    bool watches_drawing() const override { return false; }

    std::string path;    // where complete writes the image
    image_writer write;  // what it writes there
};

}  // namespace

std::string protected_file_conflict(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return {};  // a new file is nobody's
    for (const protected_file& file : state.protected_files) {
        if (file.device == info.st_dev && file.inode == info.st_ino)
            return "the image \"" + path + "\" would overwrite the " + file.what + " \"" +
                   file.path + "\"";
    }
    return {};
}

std::unique_ptr<device> make_image_file_device(std::string path, image_writer write) {
    return std::make_unique<image_file_device>(std::move(path), write);
}

}  // namespace gfx

void graph_protect_file(const char* path, const char* what) {
    if (path == nullptr) {
        gfx::state.protected_files.clear();
        return;
    }
    struct stat info;
    if (::stat(path, &info) != 0) return;
    gfx::state.protected_files.push_back(
        {path, what != nullptr ? what : "file", info.st_dev, info.st_ino});
}
