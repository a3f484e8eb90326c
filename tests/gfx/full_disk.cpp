#include "tests/gfx/full_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

bool write_proc(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.flush();
    return file.good();
}

// A mount namespace of this process's own: directly where it may, else
// inside a user namespace where this user is root.
bool own_mount_namespace(std::string& why_not) {
    if (unshare(CLONE_NEWNS) == 0) return true;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        why_not = std::string("no mount namespace: ") + std::strerror(errno);
        return false;
    }
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        why_not = "no user mapping in the new user namespace";
        return false;
    }
    return true;
}

}  // namespace

std::string mount_small_disk(long size, std::string& why_not) {
    static bool own = false;  // this process has its own mount namespace already
    if (!own && !own_mount_namespace(why_not)) return {};
    own = true;
    // Mounts made from now on stay in this namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_not = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return {};
    }
    char name[] = "/tmp/hz_full_disk_XXXXXX";
    if (mkdtemp(name) == nullptr) {
        why_not = std::string("mkdtemp: ") + std::strerror(errno);
        return {};
    }
    const std::string options = "size=" + std::to_string(size) + ",mode=0777";
    if (mount("tmpfs", name, "tmpfs", 0, options.c_str()) != 0) {
        why_not = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        rmdir(name);
        return {};
    }
    return name;
}

bool fill_disk(const std::string& directory) {
    const int fd = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    static const char block[4096] = {};
    ssize_t written = 0;
    while ((written = write(fd, block, sizeof block)) > 0) {
    }
    // Then the last bytes a block did not fit into.
    while ((written = write(fd, block, 1)) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

void unmount_small_disk(const std::string& directory) {
    umount2(directory.c_str(), MNT_DETACH);
    rmdir(directory.c_str());
}
