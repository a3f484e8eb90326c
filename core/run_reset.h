// What a run changes, put back in one call. Each variable that a run writes is
// named once more, with RUN_VARIABLE, beside its definition and in its
// namespace; reset_run() gives every one of them back the value it had when
// the program started (a thread_local one on the calling thread). The library
// calls of the Python module and the fuzz target start from it, and the tests
// run it after each test. tests/run_variables.sh fails on a variable the
// libraries can write that is neither named so nor listed, with its reason, in
// tests/process_state.txt as state of the process (a library loaded once, a
// table filled once).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>

struct run_reset_link {
    explicit run_reset_link(void (*reset)()) noexcept;
    void (*reset)();
    const run_reset_link* next;
};

// Puts every RUN_VARIABLE back; not while another thread runs.
void reset_run() noexcept;

// A variable's first value, as kept for reset_run(): a copy; the bytes of an
// array of plain values; each element of another array; the value of an
// atomic; nothing for what cannot be copied, which must start as T{}.
struct run_fresh_value {};

template <class T>
auto run_first_value(const T& value) {
    if constexpr (std::is_copy_constructible_v<T>) {
        return value;
    } else {
        return run_fresh_value{};
    }
}

template <class T, std::size_t n>
auto run_first_value(const T (&value)[n]) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        std::array<unsigned char, sizeof value> first;
        std::memcpy(first.data(), value, sizeof value);
        return first;
    } else {
        std::array<T, n> first;
        std::copy(value, value + n, first.begin());
        return first;
    }
}

template <class T>
T run_first_value(const std::atomic<T>& value) {
    return value.load();
}

template <class T>
void run_put_back(T& value, const T& first) {
    value = first;
}

template <class T, std::size_t n, std::size_t size>
void run_put_back(T (&value)[n], const std::array<unsigned char, size>& first) {
    static_assert(sizeof value == size);
    std::memcpy(value, first.data(), size);
}

template <class T, std::size_t n>
void run_put_back(T (&value)[n], const std::array<T, n>& first) {
    std::copy(first.begin(), first.end(), value);
}

template <class T>
void run_put_back(std::atomic<T>& value, const T& first) {
    value.store(first);
}

template <class T>
void run_put_back(T& value, run_fresh_value) {
    value = T{};
}

#define RUN_VARIABLE(name)                                                       \
    namespace {                                                                  \
    const auto name##_first = run_first_value(name);                             \
    const run_reset_link name##_reset{[] { run_put_back(name, name##_first); }}; \
    }
