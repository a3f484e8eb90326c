// A full disk for a test: a small tmpfs mounted in a mount namespace of the
// test process's own, so that nothing of it outlives the process, and
// filled up once the test has put its files there.
#pragma once

#include <string>

// The directory of a fresh tmpfs of size bytes, or "" where the machine
// allows no mounting; then why_not says why. The test process and what it
// starts afterwards see the mount; nothing else does.
std::string mount_small_disk(long size, std::string& why_not);

// Takes the rest of the space of the file system holding directory with a
// file named "filler" there; false where it could not.
bool fill_disk(const std::string& directory);

// Unmounts the tmpfs at directory and removes the directory.
void unmount_small_disk(const std::string& directory);
