#include "python/listed_text.h"

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr size_t first_capacity = size_t{1} << 20;
constexpr size_t copy_step = size_t{1} << 20;  // bytes copied out between pages given back

size_t page_size() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

ssize_t write_to_text(void* text, const char* bytes, size_t n) {
    if (static_cast<listed_text*>(text)->append(bytes, n)) return static_cast<ssize_t>(n);
    errno = ENOMEM;
    return 0;
}

}  // namespace

listed_text::listed_text(const listed_text& other) {
    if (other.size_ != 0 && !append(other.bytes_, other.size_)) throw std::bad_alloc{};
}

listed_text::listed_text(listed_text&& other) noexcept
    : bytes_(other.bytes_), size_(other.size_), capacity_(other.capacity_) {
    other.bytes_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

listed_text::~listed_text() {
    if (bytes_ != nullptr) munmap(bytes_, capacity_);
}

bool listed_text::append(const char* bytes, size_t n) {
    if (n > capacity_ - size_) {
        if (n > SIZE_MAX / 4 - size_) return false;
        const size_t wanted = std::max({first_capacity, 2 * capacity_, size_ + n});
        const size_t capacity = (wanted + page_size() - 1) / page_size() * page_size();
        void* grown = bytes_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                        : mremap(bytes_, capacity_, capacity, MREMAP_MAYMOVE);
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

void listed_text::move_to(char* out) {
    for (size_t done = 0; done < size_;) {
        const size_t step = std::min(copy_step, size_ - done);
        std::memcpy(out + done, bytes_ + done, step);
        if (step == copy_step) madvise(bytes_ + done, step, MADV_DONTNEED);  // whole pages
        done += step;
    }
    munmap(bytes_, capacity_);
    bytes_ = nullptr;
    size_ = capacity_ = 0;
}
