#include "python/result_memory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// Before each block, its size.
constexpr size_t header = 64;

// Blocks kept at most: a few horizons' results.
constexpr size_t most_kept = size_t{128} << 20;

// Blocks this small cost little to clear.
constexpr size_t least_kept = size_t{1} << 20;

std::mutex kept_lock;
void* kept = nullptr;  // a block freed and kept, or nullptr
size_t kept_size = 0;

size_t& size_of(void* block) { return *static_cast<size_t*>(block); }

}  // namespace

void* take_result_memory(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * header) return nullptr;
    const size_t size = (bytes + header + header - 1) / header * header;
    if (size >= least_kept) {
        std::lock_guard<std::mutex> hold(kept_lock);
        if (kept != nullptr && kept_size >= size && kept_size / 2 <= size) {
            void* block = kept;
            kept = nullptr;
            return static_cast<char*>(block) + header;
        }
    }
    void* block = std::aligned_alloc(header, size);
    if (block == nullptr) return nullptr;
    size_of(block) = size;
    return static_cast<char*>(block) + header;
}

void give_back_result_memory(void* memory) {
    if (memory == nullptr) return;
    void* block = static_cast<char*>(memory) - header;
    const size_t size = size_of(block);
    if (size >= least_kept && size <= most_kept) {
        std::lock_guard<std::mutex> hold(kept_lock);
        std::swap(block, kept);
        kept_size = size;
    }
    std::free(block);
}
