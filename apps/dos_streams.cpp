// Standard streams of a DOS program run by `tsrdesk dos`.
#include "apps/dos_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tsrdesk::app {

namespace {

// Output is gathered and written in pieces of this size, so that a program writing a byte at
// a time costs no system call per byte.
constexpr std::size_t kBufferBytes = 0x10000;

}  // namespace

ProcessStreams::ProcessStreams(bool terminals_stay_console)
    : terminals_stay_console_(terminals_stay_console) {
    for (int fd = 0; fd < 3; ++fd)
        terminal_[static_cast<std::size_t>(fd)] = ::isatty(fd) == 1;
}

ProcessStreams::~ProcessStreams() {
    flush();
}

int ProcessStreams::fd_of(Stream stream) {
    return stream == Stream::Input ? 0 : stream == Stream::Output ? 1 : 2;
}

bool ProcessStreams::joined(Stream stream) const {
    return !(terminals_stay_console_ && is_terminal(stream));
}

bool ProcessStreams::is_terminal(Stream stream) const {
    return terminal_[static_cast<std::size_t>(fd_of(stream))];
}

bool ProcessStreams::flush(int fd) {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!failed_) {
                failed_stream_ = fd == 1 ? Stream::Output : Stream::Error;
                failure_ = n < 0 ? errno : ENOSPC;
            }
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool ProcessStreams::flush() {
    if (buffered_fd_ < 0) return !failed_;
    return flush(buffered_fd_);
}

bool ProcessStreams::write(Stream stream, std::span<const std::uint8_t> bytes) {
    const int fd = fd_of(stream);
    // Output and error keep their order between each other.
    if (fd != buffered_fd_) {
        flush();
        buffered_fd_ = fd;
    }
    buffer_.append(bytes.begin(), bytes.end());
    // A terminal shows what comes as it comes.
    if (buffer_.size() >= kBufferBytes || terminal_[static_cast<std::size_t>(fd)]) return flush(fd);
    return !failed_;
}

std::size_t ProcessStreams::read(std::span<std::uint8_t> into) {
    if (into.empty()) return 0;
    // What the program wrote is out before it waits for an answer.
    flush();
    if (lookahead_) {
        into[0] = *lookahead_;
        lookahead_.reset();
        return 1;
    }
    if (input_ended_) return 0;
    for (;;) {
        const ssize_t n = ::read(0, into.data(), into.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) input_ended_ = true;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

bool ProcessStreams::input_waiting() {
    if (lookahead_) return true;
    if (input_ended_) return false;
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return false;
    std::uint8_t byte = 0;
    ssize_t n = 0;
    do {
        n = ::read(0, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        input_ended_ = true;
        return false;
    }
    lookahead_ = byte;
    return true;
}

}  // namespace tsrdesk::app
