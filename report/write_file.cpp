/*
 * Puts a byte string at a path and returns the reason for a failure, or an empty string.
 * write_file chooses the descriptor: a duplicate of standard output, an existing non-regular file,
 * or a new temporary file that is then renamed. write_and_close writes to it and closes it, even
 * after an error.
 */
#include "report/write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// write can return 0 and leave errno at 0; EIO then gives the reason an error to name.
std::string error_text(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string write_and_close(int fd, const std::string& bytes) {
    std::string reason;
    for (size_t done = 0; done < bytes.size() && reason.empty();) {
        errno = 0;
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
        } else if (errno != EINTR) {
            reason = error_text(errno);
        }
    }
    errno = 0;
    // close can report a late write error; an earlier reason is kept.
    if (::close(fd) != 0 && reason.empty()) reason = error_text(errno);
    return reason;
}

}  // namespace

std::string write_file(const std::string& path, const std::string& bytes) {
    if (path == "-") {
        // On a descriptor of its own, so that closing it leaves standard
        // output open.
        errno = 0;
        const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return error_text(errno);
        return write_and_close(fd, bytes);
    }
    struct stat info;
    // lstat does not follow links, so a symbolic link is written through; the rename below would
    // replace the link itself.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = 0;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return error_text(errno);
        return write_and_close(fd, bytes);
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        errno = 0;
        // O_EXCL refuses a name already taken, and only that failure tries the next number.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return error_text(errno);
    std::string reason = write_and_close(fd, bytes);
    errno = 0;
    if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = error_text(errno);
    }
    if (!reason.empty()) ::unlink(temporary.c_str());
    return reason;
}
