/*
 * Saves a finished framebuffer: the device keeps a path and a writer function, and complete opens
 * the path, hands the open file to that writer, closes it and folds a failure at any step into one
 * message.
 */
#include "gfx/image_file.h"

#include <cerrno>
#include <cstring>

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
    // Cleared again so that an errno left over from the writer is not reported as the close's.
    errno = 0;
    // Buffered bytes may reach the file only at the close, so its failure counts, but an earlier
    // reason from the writer is kept.
    if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno != 0 ? errno : EIO);
    if (reason.empty()) return true;
    error = failure + reason;
    return false;
}

struct image_file_device final : device {
    image_file_device(std::string path, image_writer write) : path(std::move(path)), write(write) {}

    bool complete(const framebuffer& pixels, std::string& error) override {
        return write_image_file(path, pixels, write, error);
    }
    std::string output_path() const override { return path; }

    std::string path;    // where complete writes the image
    image_writer write;  // what it writes there
};

}  // namespace

std::unique_ptr<device> make_image_file_device(std::string path, image_writer write) {
    return std::make_unique<image_file_device>(std::move(path), write);
}

}  // namespace gfx
