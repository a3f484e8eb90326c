/*
 * Gathers bytes in an anonymous memory mapping that append alone enlarges. A stdio stream from
 * stream() feeds append through write_to_text, and move_to copies the result out and leaves the
 * object empty. The stream keeps the object's address, so the object must stay in place until the
 * stream is closed.
 */
#include "python/listed_text.h"

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr size_t first_capacity = size_t{1} << 20;
constexpr size_t copy_step = size_t{1} << 20;  // bytes copied out between pages given back
constexpr size_t least_steps_per_thread = 8;

size_t page_size() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

ssize_t write_to_text(void* text, const char* bytes, size_t n) {
    if (static_cast<listed_text*>(text)->append(bytes, n)) return static_cast<ssize_t>(n);
    // A fopencookie write function reports failure by returning 0, not -1; stdio then fails the
    // write with this errno.
    errno = ENOMEM;
    return 0;
}

}  // namespace

listed_text::listed_text(const listed_text& other) {
    if (other.size_ != 0 && !append(other.bytes_, other.size_)) throw std::bad_alloc{};
}

listed_text::listed_text(listed_text&& other) noexcept
    : bytes_(other.bytes_), size_(other.size_), capacity_(other.capacity_) {
    // Without this both destructors would unmap the same pages.
    other.bytes_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

listed_text::~listed_text() {
    if (bytes_ != nullptr) munmap(bytes_, capacity_);
}

bool listed_text::append(const char* bytes, size_t n) {
    if (n > capacity_ - size_) {
        // Keeps size_ + n below from overflowing.
        if (n > SIZE_MAX / 4 - size_) return false;
        // Doubling keeps many small appends cheap. With 1 MiB full, 3 MiB more asks for the
        // largest of 1, 2 and 4 MiB.
        const size_t wanted = std::max({first_capacity, 2 * capacity_, size_ + n});
        const size_t capacity = (wanted + page_size() - 1) / page_size() * page_size();
        void* grown = bytes_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                        : mremap(bytes_, capacity_, capacity, MREMAP_MAYMOVE);
        // A failed mremap leaves the old mapping as it was, so the text so far survives.
        if (grown == MAP_FAILED) return false;
        bytes_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }
    std::memcpy(bytes_ + size_, bytes, n);
    size_ += n;
    return true;
}

FILE* listed_text::stream() {
    return fopencookie(this, "w", {nullptr, write_to_text, nullptr, nullptr});
}

void listed_text::move_to(char* out, unsigned threads) {
    const size_t steps = (size_ + copy_step - 1) / copy_step;
    // Each thread must have at least 8 MiB to copy. For 20 MiB and threads 4, 20 / 8 gives 2
    // workers of 10 steps each, the calling thread being one of them.
    const size_t workers_wanted = std::min<size_t>(threads, steps / least_steps_per_thread);
    const size_t per_thread =
        (steps + std::max<size_t>(workers_wanted, 1) - 1) / std::max<size_t>(workers_wanted, 1);
    auto copy = [&](size_t first, size_t end) {
        for (size_t i = first; i < std::min(end, steps); ++i) {
            const size_t from = i * copy_step;
            const size_t step = std::min(copy_step, size_ - from);
            std::memcpy(out + from, bytes_ + from, step);
            // The source page's contents are gone after this, so it must follow the memcpy; it
            // keeps source and copy from both being held in full.
            if (step == copy_step) madvise(bytes_ + from, step, MADV_DONTNEED);  // whole pages
        }
    };
    // The copy is mostly the str's pages faulted in, which threads do side by
    // side (bench/python_listing.py, -u of 2 000 000 points: 25 ms on one
    // thread, 10 ms on six).
    std::vector<std::thread> workers;
    // Advanced only once a thread has started, so after a failed start it still marks the first
    // step nobody has taken.
    size_t handed = per_thread;  // steps handed to the threads, after the calling thread's
    try {
        for (; handed < steps && workers.size() + 1 < workers_wanted; handed += per_thread)
            workers.emplace_back(copy, handed, handed + per_thread);
    } catch (const std::exception&) {
    }
    copy(0, per_thread);
    copy(handed, steps);  // what no thread could be had for
    // The workers read bytes_, so all must finish before it is unmapped.
    for (std::thread& worker : workers) worker.join();
    if (bytes_ != nullptr) munmap(bytes_, capacity_);
    bytes_ = nullptr;
    size_ = capacity_ = 0;
}
