#include "gfx/x11/x_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/run_reset.h"

namespace gfx {
namespace {

using std::chrono::steady_clock;

std::string last_silence;  // x_silence(): set by probe_x_display
RUN_VARIABLE(last_silence)

// The parts of a display name that say where the server listens.
struct display_address {
    std::string host;  // empty or "unix": the local socket
    int number = -1;   // -1: not a name this probe understands
};

display_address parse_display(const std::string& name) {
    display_address address;
    const size_t colon = name.rfind(':');
    if (name.empty() || name[0] == '/' || colon == std::string::npos) return address;
    address.host = name.substr(0, colon);
    if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']')
        address.host = address.host.substr(1, address.host.size() - 2);
    if (address.host.find('/') != std::string::npos) return address;  // "host/unix:N" and such
    int number = 0;
    size_t at = colon + 1;
    const size_t digits_start = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && number < 100000)
        number = number * 10 + (name[at++] - '0');
    if (at == digits_start || (at < name.size() && name[at] != '.')) return address;
    address.number = number;
    return address;
}

int milliseconds_left(steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A connected socket, or -1. connect on a non-blocking socket, bounded by the
// deadline (a TCP peer that drops packets would otherwise take minutes).
int connect_before(int family, const sockaddr* address, socklen_t length,
                   steady_clock::time_point deadline) {
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, address, length) == 0) return fd;
    if (errno == EINPROGRESS) {
        pollfd writable{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (poll(&writable, 1, milliseconds_left(deadline)) == 1 &&
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
    }
    close(fd);
    return -1;
}

// Xlib's order on Linux: the abstract socket, then the one in the file system.
int connect_local(int number, steady_clock::time_point deadline) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL
        if (path.size() + offset >= sizeof address.sun_path) return -1;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const int fd =
            connect_before(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length, deadline);
        if (fd >= 0) return fd;
    }
    return -1;
}

int connect_tcp(const std::string& host, int number, steady_clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* each = found; each != nullptr && fd < 0; each = each->ai_next)
        fd = connect_before(each->ai_family, each->ai_addr, each->ai_addrlen, deadline);
    freeaddrinfo(found);
    return fd;
}

// The connection setup request of the X protocol, version 11.0, without
// authorisation: byte order, pad, major and minor version, the lengths of an
// empty authorisation name and data, pad.
bool send_setup(int fd) {
    const bool little = std::endian::native == std::endian::little;
    const uint8_t request[12] = {little ? uint8_t{'l'} : uint8_t{'B'},
                                 0,
                                 little ? uint8_t{11} : uint8_t{0},
                                 little ? uint8_t{0} : uint8_t{11},
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
    return send(fd, request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request);
}

// Reads length bytes into into (nullptr: drops them) before the deadline.
// Returns false when the deadline came first, true when they came or the
// connection ended (closed or broken: the window library then fails at once).
bool receive_before(int fd, char* into, size_t length, steady_clock::time_point deadline) {
    char dropped[4096];
    while (length > 0) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, milliseconds_left(deadline)) != 1) return false;
        char* const to = into != nullptr ? into : dropped;
        const size_t room = into != nullptr ? length : std::min(length, sizeof dropped);
        const ssize_t got = recv(fd, to, room, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) return true;
        length -= static_cast<size_t>(got);
        if (into != nullptr) into += got;
    }
    return true;
}

// Whether the whole setup reply, or the end of the connection, came before
// the deadline. Xlib reads the reply's 8-byte header, then as many 4-byte
// units as its last two bytes say (in the byte order of the request), and
// waits without limit for either.
bool read_setup_reply(int fd, steady_clock::time_point deadline) {
    char header[8] = {};
    if (!receive_before(fd, header, sizeof header, deadline)) return false;
    uint16_t units = 0;
    std::memcpy(&units, header + 6, sizeof units);
    return receive_before(fd, nullptr, 4 * size_t{units}, deadline);
}

}  // namespace

x_answer probe_x_display(const std::string& name, std::string& reason) {
    last_silence.clear();
    const display_address address = parse_display(name);
    if (address.number < 0) return x_answer::answers;  // a form left to the window library
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(x_answer_limit_ms);
    const bool local = address.host.empty() || address.host == "unix";
    const int fd = local ? connect_local(address.number, deadline)
                         : connect_tcp(address.host, address.number, deadline);
    if (fd < 0) {
        reason = "no X server accepts connections on display " + name;
        return x_answer::no_server;
    }
    const bool answered = !send_setup(fd) || read_setup_reply(fd, deadline);
    close(fd);
    if (answered) return x_answer::answers;
    reason = "the X display " + name + " accepted the connection but did not answer within " +
             std::to_string(x_answer_limit_ms / 1000) + " s";
    last_silence = reason;
    return x_answer::silent;
}

const std::string& x_silence() { return last_silence; }

}  // namespace gfx
