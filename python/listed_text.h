// A listing gathered in memory as the program writes it: one mapping, grown
// in place where the system can (mremap), so that its bytes are never copied
// while it grows and its memory follows the listing, not the file.
#pragma once

#include <cstddef>
#include <cstdio>

class listed_text {
   public:
    listed_text() = default;
    // A copy, which a thrown horizon_error must have; the throws move it.
    listed_text(const listed_text& other);
    listed_text(listed_text&& other) noexcept;
    listed_text& operator=(const listed_text&) = delete;
    ~listed_text();

    size_t size() const { return size_; }

    // Appends n bytes; false, with nothing appended, where there is no memory.
    bool append(const char* bytes, size_t n);

    // A stream whose writes are appended, for the listing to write to;
    // nullptr where there is no memory for it. Closing it leaves the text.
    FILE* stream();

    // Copies the text to out on up to threads threads and leaves it empty,
    // giving its pages back as they are copied: the text and its copy are
    // never both whole in memory.
    void move_to(char* out, unsigned threads);

   private:
    char* bytes_ = nullptr;  // a mapping of capacity_ bytes, or nullptr
    size_t size_ = 0;
    size_t capacity_ = 0;
};
