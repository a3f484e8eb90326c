#include "listing/listing.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "core/flush_output.h"
#include "core/run_reset.h"
#include "core/run_state.h"
#include "listing/fixed3.h"
#include "listing/rows.h"

// A signal handler may read pending at any moment (listing_write_on_signal):
// pending_size only ever counts whole lines, stored after the line's bytes,
// and the flush, which empties pending, runs with the signals blocked.
static char pending[1 << 18];                // lines not yet handed to f2
static std::atomic<size_t> pending_size{0};  // bytes of whole lines in pending
RUN_VARIABLE(pending_size)
static std::atomic<int> listing_fd{-1};  // f2's descriptor, -1 while no listing file is open
RUN_VARIABLE(listing_fd)
constexpr int no_descriptor = -2;          // listing_fd of a stream that has none
static std::atomic<bool> flushing{false};  // a flush is handing pending to f2
RUN_VARIABLE(flushing)
static long listed_lines = 0;  // lines added to pending since the listing opened
RUN_VARIABLE(listed_lines)
static long flushed_lines = 0;  // lines handed to f2
RUN_VARIABLE(flushed_lines)
static int write_errno = 0;  // errno of the first failed write, 0 while all went well
RUN_VARIABLE(write_errno)
static std::string opened_name;  // a regular file listing_open left for listing_start to empty
RUN_VARIABLE(opened_name)
constexpr int emptied = 0, emptying = -1;  // empty_state besides the errno of a failed ftruncate
static std::atomic<int> empty_state{emptied};  // the old listing's emptying, on a thread of its own
RUN_VARIABLE(empty_state)

static void note_failure() {
    if (write_errno == 0) write_errno = errno != 0 ? errno : EIO;
}

// The old listing is emptied beside the reading, and the first write waits for
// it: freeing the pages of a 2 000 000-point listing takes 6 to 10 ms, of
// which the reading's start hides most (bench/listing_floor.sh's run of
// -u -o on 7 cores: 3 to 7 ms less of some 75). Returns false when it
// failed: nothing is written then, and the close says why.
static bool wait_emptied() {
    int state;
    while ((state = empty_state.load(std::memory_order_acquire)) == emptying) {
        const timespec nap{0, 100'000};
        nanosleep(&nap, nullptr);
    }
    return state == emptied;
}

static void empty_on_a_thread(int fd) {
    empty_state.store(emptying);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);  // the thread takes no signals
    try {
        std::thread([fd] {
            const int state = ftruncate(fd, 0) == 0 ? emptied : errno;
            empty_state.store(state, std::memory_order_release);
        }).detach();
    } catch (const std::exception&) {  // no thread to be had: emptied here
        empty_state.store(ftruncate(fd, 0) == 0 ? emptied : errno);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Holds off the signals while pending and the file change hands. A library
// thread that takes a signal meanwhile waits for the flushing flag instead.
struct signals_held {
    sigset_t before;
    signals_held() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        flushing.store(true);
    }
    ~signals_held() {
        flushing.store(false);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
};

static void flush_pending() {
    size_t size = pending_size.load(std::memory_order_relaxed);
    if (size == 0) return;
    const bool writable = wait_emptied();
    signals_held held;
    if (writable && std::fwrite(pending, 1, size, f2) != size) note_failure();
    flushed_lines = listed_lines;
    pending_size.store(0, std::memory_order_relaxed);
}

constexpr size_t longest_line = 2 * fixed3_max_length + 4;

// Room for another line in text, which grows up to its limit.
[[gnu::noinline]] static void make_room(listing_text& text) {
    const size_t grown = std::max<size_t>(2 * text.bytes.size(), 1 << 16);
    if (text.limit != 0 && grown > text.limit) throw listing_full{};
    text.bytes.resize(grown);
}

// Where lines are gathered: the file's pending lines, or a listing_text.
// space() is room for one more line of any kind; added(end) says that the
// line written there is whole up to end.
struct file_lines {
    [[gnu::always_inline]] char* space(size_t need = longest_line) const {
        size_t size = pending_size.load(std::memory_order_relaxed);
        if (sizeof pending - size < need) {
            flush_pending();
            size = 0;
        }
        return pending + size;
    }
    void added(const char* end) const {
        ++listed_lines;
        pending_size.store(static_cast<size_t>(end - pending), std::memory_order_release);
    }
};

struct text_lines {
    listing_text& text;
    [[gnu::always_inline]] char* space(size_t need = longest_line) const {
        while (text.bytes.size() - text.size < need) make_room(text);
        return text.bytes.data() + text.size;
    }
    void added(const char* end) const {
        text.size = static_cast<size_t>(end - text.bytes.data());
        ++text.lines;
    }
};

template <typename lines>
static void add_line(const lines& to, const char* line, size_t length) {
    char* start = to.space(length);
    std::memcpy(start, line, length);
    to.added(start + length);
}

template <typename lines>
static void add_text(const lines& to, const char* text) {
    size_t length = std::strlen(text);
    char* start = to.space();
    std::memcpy(start, text, length);
    to.added(start + length);
}

template <typename lines>
[[gnu::always_inline]] static inline void add_point(const lines& to, double position,
                                                    double vertical) {
    char* start = to.space();
    char* p = format_fixed3(start, position);
    *p++ = ' ';
    *p++ = ' ';
    p = format_fixed3(p, vertical);
    *p++ = '\n';
    to.added(p);
}

// Hands size bytes of whole lines to the file, and with push set on to the
// system too, for a message that follows them. A signal handler on another
// thread takes listing_fd first, then waits while a write is under way: the
// bytes are written whole or not at all.
static void hand_over(const char* bytes, size_t size, long lines, bool push) {
    const bool writable = wait_emptied();
    signals_held held;
    if (listing_fd.load() == -1) return;
    if (writable && size != 0 && std::fwrite(bytes, 1, size, f2) != size) note_failure();
    if (writable && push && std::fflush(f2) != 0) note_failure();
    flushed_lines += lines;
    listed_lines += lines;
}

void listing_write(const listing_text& text) {
    flush_pending();
    if (text.size != 0) hand_over(text.bytes.data(), text.size, text.lines, false);
}

void listing_write_part(const listing_text& text, size_t from, size_t to) {
    flush_pending();
    const char* part = text.bytes.data() + from;
    hand_over(part, to - from, std::count(part, text.bytes.data() + to, '\n'), true);
}

static bool same_file(int fd, FILE* other) {
    struct stat a, b;
    return other != nullptr && fstat(fd, &a) == 0 && fstat(fileno(other), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static result not_opened(const char* name, std::string why = "") {
    return classic_failure(std::string("\nCan't open ") + name + " to write data", std::move(why));
}

// The same with the system's reason on a line of its own.
static result not_opened_because(const char* name, int error) {
    return not_opened(name, std::string("\"") + name + "\": " + std::strerror(error));
}

static void forget_counts() {
    wait_emptied();
    empty_state = emptied;
    opened_name.clear();
    pending_size = 0;
    listed_lines = flushed_lines = 0;
    write_errno = 0;
}

// Makes fd the listing's stream.
static result take_descriptor(const char* name, int fd) {
    if ((f2 = fdopen(fd, "w")) == nullptr) {
        const int error = errno;
        ::close(fd);
        return not_opened_because(name, error);
    }
    std::setvbuf(f2, nullptr, _IONBF, 0);  // the lines are gathered in pending already
    return success();
}

result listing_open(const char* name, FILE* input) {
    forget_counts();
    // Opened without O_TRUNC: what the file holds stays until listing_start.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return not_opened_because(name, errno);
    if (same_file(fd, input)) {
        ::close(fd);
        return not_opened(name, (std::string("the listing \"") + name +
                                 "\" would overwrite the horizon file \"" + horizon_name + "\""));
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return not_opened_because(name, error);
    }
    // Another run that writes the same file holds it locked until it ends; a
    // device or a pipe may have any number of writers.
    if (S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return not_opened(name, std::string("the listing \"") + name +
                                    "\" is being written by another run: wait for it to end, "
                                    "or give another name");
    }
    if (S_ISREG(info.st_mode)) opened_name = name;
    return take_descriptor(name, fd);
}

result listing_open_standard_output(FILE* input) {
    forget_counts();
    // A descriptor of its own, so that closing the listing leaves standard
    // output open; nothing is truncated: what stands there before stays.
    int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return not_opened_because("-", errno);
    if (same_file(fd, input)) {
        ::close(fd);
        return not_opened("-",
                          "the listing (standard output) would overwrite the "
                          "horizon file \"" +
                              std::string(horizon_name) + "\"");
    }
    return take_descriptor("-", fd);
}

result listing_start() {
    if (!opened_name.empty()) empty_on_a_thread(fileno(f2));
    flush_output_with(listing_flush);
    listing_fd = fileno(f2);
    listing_rows_header();
    return success();
}

void listing_open_stream(FILE* stream) {
    forget_counts();
    f2 = stream;
    flush_output_with(listing_flush);
    std::setvbuf(f2, nullptr, _IONBF, 0);
    listing_fd = fileno(stream) >= 0 ? fileno(stream) : no_descriptor;
}

constexpr const char* separator_line = "0  0  0.0\n";
constexpr const char* end_line = "-1  0  0.0\n";

void listing_separator() { add_text(file_lines{}, separator_line); }
void listing_end() { add_text(file_lines{}, end_line); }
void listing_point(double position, double vertical) {
    add_point(file_lines{}, position, vertical);
}

void listing_line(const char* line, size_t length) { add_line(file_lines{}, line, length); }
void listing_line(listing_text& text, const char* line, size_t length) {
    add_line(text_lines{text}, line, length);
}

void listing_separator(listing_text& text) { add_text(text_lines{text}, separator_line); }
void listing_end(listing_text& text) { add_text(text_lines{text}, end_line); }
void listing_point(listing_text& text, double position, double vertical) {
    add_point(text_lines{text}, position, vertical);
}

// The failure of the writes so far, if any.
static result written() {
    if (write_errno == 0) return success();
    return failure(std::string("cannot write the listing \"") + listing_name +
                   "\": " + std::strerror(write_errno));
}

// A write that failed part way (a full disk, a file-size limit) may have left
// part of a line: the file is cut back to its last whole line, and what
// stdio still holds is dropped, so that the listing ends as a listing does.
static void cut_to_whole_lines() {
    const int fd = fileno(f2);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    __fpurge(f2);
    // The listing is open for writing only; its bytes are read through a
    // descriptor of their own, where the user may read the file.
    const int reader =
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) return;
    char tail[4096];
    off_t whole = 0;
    for (off_t end = info.st_size; end > 0;) {
        const off_t from = std::max<off_t>(0, end - static_cast<off_t>(sizeof tail));
        const ssize_t n = ::pread(reader, tail, static_cast<size_t>(end - from), from);
        if (n <= 0) {
            whole = info.st_size;
            break;
        }
        const char* last = static_cast<const char*>(memrchr(tail, '\n', static_cast<size_t>(n)));
        if (last != nullptr) {
            whole = from + (last - tail) + 1;
            break;
        }
        end = from;
    }
    ::close(reader);
    if (whole < info.st_size) (void)::ftruncate(fd, whole);
}

result listing_close() {
    flush_pending();
    if (!wait_emptied()) {
        // As when the old listing was emptied before the run: its bytes are as they were.
        const int error = empty_state.exchange(emptied);
        signals_held held;
        listing_fd = -1;
        std::fclose(f2);
        f2 = nullptr;
        flush_output_with(nullptr);
        return not_opened_because(opened_name.c_str(), error);
    }
    opened_name.clear();
    if (std::ferror(f2) && write_errno == 0) write_errno = EIO;
    if (write_errno != 0) {
        (void)std::fflush(f2);
        cut_to_whole_lines();
    }
    {
        signals_held held;
        listing_fd = -1;
        if (std::fclose(f2) != 0) note_failure();
        f2 = nullptr;
    }
    flush_output_with(nullptr);
    return written();
}

long listing_lines() { return flushed_lines; }

result listing_flush() {
    if (f2 == nullptr) return success();
    flush_pending();
    if (!wait_emptied()) return not_opened_because(opened_name.c_str(), empty_state.load());
    if (std::fflush(f2) != 0) note_failure();
    return written();
}

long listing_write_on_signal() {
    int fd = listing_fd.exchange(-1);
    if (fd < 0) return -1;
    while (flushing.load()) {
    }
    int state;
    while ((state = empty_state.load()) == emptying) {
    }
    if (state != emptied) return flushed_lines;
    size_t size = pending_size.load(std::memory_order_acquire);
    long lines = flushed_lines + std::count(pending, pending + size, '\n');
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, pending + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return lines;
}
