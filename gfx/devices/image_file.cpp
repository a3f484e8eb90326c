#include "gfx/devices/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/run_reset.h"
#include "gfx/raster/state.h"

namespace gfx {
namespace {

// The temporary of the image on its way, for graph_remove_partial_image,
// which signal handlers call: a fixed buffer, changed only while partial_set
// is false. One image at a time is known there; the program has no more.
char partial_path[PATH_MAX];
RUN_VARIABLE(partial_path)
std::atomic<bool> partial_set = false;
RUN_VARIABLE(partial_set)
const image_file* partial_owner = nullptr;  // whose temporary partial_path names
RUN_VARIABLE(partial_owner)
static_assert(std::atomic<bool>::is_always_lock_free);

void remember_partial(const image_file* owner, const std::string& temporary) {
    if (partial_set || temporary.size() >= sizeof partial_path) return;
    std::memcpy(partial_path, temporary.c_str(), temporary.size() + 1);
    partial_owner = owner;
    partial_set = true;
}

void forget_partial(const image_file* owner) {
    if (partial_owner != owner) return;
    partial_set = false;
    partial_owner = nullptr;
}

// Writes the image into file with write and closes it; "" or why it failed.
std::string write_and_close(FILE* file, const image_writer& write) {
    std::string reason = write(file);
    errno = 0;
    if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno != 0 ? errno : EIO);
    return reason;
}

// Writes the image to path itself; "" or why it failed.
std::string write_in_place(const std::string& path, const image_writer& write) {
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return std::strerror(errno != 0 ? errno : EIO);
    return write_and_close(file, write);
}

// The temporary name for path: PATH.partial-PID-N, the last component cut
// where the suffix would take it past the longest name its directory allows.
std::string temporary_name(const std::string& path, int attempt) {
    const std::string suffix =
        ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const size_t slash = path.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string directory = name_start == 0 ? "." : path.substr(0, name_start);
    long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    const size_t room = static_cast<size_t>(longest) > suffix.size()
                            ? static_cast<size_t>(longest) - suffix.size()
                            : 1;
    return path.substr(0, name_start + std::min(path.size() - name_start, room)) + suffix;
}

struct image_file_device final : device {
    image_file_device(std::string path, raster_encoder encode)
        : path(path), image(std::move(path)), encode(encode) {}

    result open(const framebuffer&) override {
        if (std::string conflict = protected_file_conflict(path); !conflict.empty())
            return failure(std::move(conflict));
        return image.open();
    }

    result complete(const framebuffer& pixels) override {
        return image.commit([&](FILE* file) { return encode(file, pixels); });
    }
    std::string output_path() const override { return path; }
    bool watches_drawing() const override { return false; }

    std::string path;       // where complete writes the image
    image_file image;       // on its way there
    raster_encoder encode;  // what it writes there
};

}  // namespace

// Where standard output stands, on a descriptor of its own.
result image_file::write_standard_output(const image_writer& write) {
    errno = 0;
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    FILE* file = out < 0 ? nullptr : ::fdopen(out, "wb");
    if (file == nullptr && out >= 0) ::close(out);
    const std::string reason =
        file == nullptr ? std::strerror(errno != 0 ? errno : EBADF) : write_and_close(file, write);
    if (reason.empty()) return success();
    return failure("cannot write the image to standard output: " + reason);
}

result image_file::open() {
    if (path == "-") return success();
    // Removed at once: a run that ends on its way (a floating-point stop ends
    // the process where it stands) leaves nothing behind.
    const std::string reason = prepare();
    discard();
    if (!reason.empty()) return failure("cannot write the image \"" + path + "\": " + reason);
    return success();
}

std::string image_file::prepare() {
    // A file that could not be opened for writing in place is not replaced.
    errno = 0;
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) return std::strerror(errno);
    struct stat old_file;
    if (::stat(path.c_str(), &old_file) == 0 && S_ISDIR(old_file.st_mode))
        return std::strerror(EISDIR);
    const bool exists = ::lstat(path.c_str(), &old_file) == 0;
    in_place = exists && !S_ISREG(old_file.st_mode);
    if (in_place) return {};
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporary_name(path, attempt);
        // Known to the signal handler before it exists: a signal that lands
        // as it is made removes it all the same.
        forget_partial(this);
        remember_partial(this, temporary);
        errno = 0;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int why = errno != 0 ? errno : EEXIST;
        forget_partial(this);
        temporary.clear();
        return std::strerror(why);
    }
    // Where the file system keeps no modes, the new file has its own.
    if (exists) (void)::fchmod(fd, old_file.st_mode & 0777);
    return {};
}

result image_file::commit(const image_writer& write) {
    if (path == "-") return write_standard_output(write);
    std::string reason = prepare();
    if (reason.empty()) reason = in_place ? write_in_place(path, write) : write_temporary(write);
    discard();
    if (reason.empty()) return success();
    return failure("cannot write the image \"" + path + "\": " + reason);
}

// Writes the temporary and renames it to path; "" or why it failed, and then
// nothing is left of it.
std::string image_file::write_temporary(const image_writer& write) {
    errno = 0;
    FILE* file = ::fdopen(fd, "wb");
    std::string reason;
    if (file == nullptr) {
        reason = std::strerror(errno != 0 ? errno : ENOMEM);
    } else {
        fd = -1;  // closed with file
        reason = write_and_close(file, write);
    }
    errno = 0;
    if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        reason = std::strerror(errno != 0 ? errno : EIO);
    if (reason.empty()) temporary.clear();
    discard();
    return reason;
}

void image_file::discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
    forget_partial(this);
}

namespace {

// The file path names, "-" standard output; false for a file that does not
// exist yet.
bool file_named(const std::string& path, struct stat* info) {
    return path == "-" ? ::fstat(STDOUT_FILENO, info) == 0 : ::stat(path.c_str(), info) == 0;
}

}  // namespace

std::string protected_file_conflict(const std::string& path) {
    struct stat info;
    if (!file_named(path, &info)) return {};              // a new file is nobody's
    if (path == "-" && S_ISCHR(info.st_mode)) return {};  // a terminal, /dev/null
    const std::string image =
        path == "-" ? "the image (standard output)" : "the image \"" + path + "\"";
    for (const protected_file& file : state.protected_files) {
        if (file.device == info.st_dev && file.inode == info.st_ino)
            return image + " would overwrite the " + file.what +
                   (file.path == "-" ? " (standard output)" : " \"" + file.path + "\"");
    }
    return {};
}

std::unique_ptr<device> make_image_file_device(std::string path, raster_encoder encode) {
    return std::make_unique<image_file_device>(std::move(path), encode);
}

namespace {

void put_u32(std::string& into, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) into += static_cast<char>((v >> shift) & 255);
}

// The PNG with a pHYs chunk of dpi after its header; as it is when it is no
// PNG or states a resolution already.
std::string with_resolution(std::string_view png, int dpi) {
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    constexpr size_t header_end = 8 + 4 + 4 + 13 + 4;  // the signature, then IHDR whole
    if (png.size() < header_end || png.substr(0, 8) != signature || png.substr(12, 4) != "IHDR")
        return std::string(png);
    for (size_t at = 8; at + 8 <= png.size();) {
        uint32_t length = 0;
        for (size_t i = at; i < at + 4; ++i) length = length << 8 | static_cast<uint8_t>(png[i]);
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "pHYs") return std::string(png);
        if (type == "IDAT" || length > png.size()) break;
        at += 12 + static_cast<size_t>(length);
    }
    const auto per_metre = static_cast<uint32_t>(std::lround(dpi / 0.0254));
    std::string chunk;
    put_u32(chunk, 9);
    chunk += "pHYs";
    put_u32(chunk, per_metre);
    put_u32(chunk, per_metre);
    chunk += '\x01';  // the unit is the metre
    const auto* typed = reinterpret_cast<const Bytef*>(chunk.data() + 4);
    put_u32(chunk, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), typed, 4 + 9)));
    std::string out(png.substr(0, header_end));
    out += chunk;
    out += png.substr(header_end);
    return out;
}

}  // namespace

result write_image_file(const std::string& path, std::string_view given, int dpi) {
    const std::string stated = dpi > 0 ? with_resolution(given, dpi) : std::string();
    const std::string_view bytes = dpi > 0 ? std::string_view(stated) : given;
    image_file file(path);
    return file.commit([bytes](FILE* out) {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size()) return std::string();
        return std::string(std::strerror(errno != 0 ? errno : EIO));
    });
}

result write_image_file_with(const std::string& path, const image_writer& write) {
    image_file file(path);
    return file.commit(write);
}

}  // namespace gfx

void graph_remove_partial_image() {
    if (gfx::partial_set) ::unlink(gfx::partial_path);
}

void graph_protect_file(const char* path, const char* what) {
    if (path == nullptr) {
        gfx::state.protected_files.clear();
        return;
    }
    struct stat info;
    if (!gfx::file_named(path, &info)) return;
    if (std::strcmp(path, "-") == 0 && S_ISCHR(info.st_mode)) return;  // as in the conflict
    gfx::state.protected_files.push_back(
        {path, what != nullptr ? what : "file", info.st_dev, info.st_ino});
}
