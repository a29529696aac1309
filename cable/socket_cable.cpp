// The socket cable: one byte a line change, the peer's levels feeding the port's status inputs
// in the order they came.
#include "cable/socket_cable.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

namespace tsrdesk::cable {

namespace {

// What crosses the socket, one byte each.
constexpr std::uint8_t kLevelsMark = 0x40;  // 40h-43h: the sender's lines are now bits 0-1
constexpr std::uint8_t kLineBits = 0x03;    // data line (bit 0), clock line (bit 1)
constexpr std::uint8_t kBusy = 0x7F;        // the listener is joined to another desk already

bool send_byte(int fd, std::uint8_t byte, bool& broken) {
    for (;;) {
        if (::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) broken = true;
        return false;
    }
}

std::string hex_byte(std::uint8_t byte) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F], 'h'};
}

}  // namespace

SocketCable::SocketCable(platform::ParallelPort& port, std::filesystem::path path,
                         CableOptions options)
    : port_(port), path_(std::move(path)), options_(options) {
    if (port_.plugged())
        throw CableError("cable: something is plugged into this printer port already");
    events_ = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
    if (!events_)
        throw CableError(std::string("cable: cannot make an epoll set: ") + std::strerror(errno));
    silence_timer_ = UniqueFd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!silence_timer_)
        throw CableError(std::string("cable: cannot make a timer: ") + std::strerror(errno));
    watch(silence_timer_.get());
    levels_ = port_.data() & kLineBits;
    meet();
    port_.plug([this] { return status_inputs(); },
               [this](std::uint8_t value) { data_written(value); });
}

SocketCable::~SocketCable() {
    port_.plug({});
    // The file goes before the listening socket closes, so that no desk can take the path over
    // in between and lose its socket file to this removal.
    if (listener_) remove_socket_file(path_, made_);
}

void SocketCable::meet() {
    Meeting meeting = meet_at(path_);
    if (meeting.listening) {
        listener_ = std::move(meeting.listening);
        made_ = meeting.made;
        watch(listener_.get());
    }
    if (meeting.connected) adopt_peer(std::move(meeting.connected));
}

void SocketCable::watch(int fd) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (::epoll_ctl(events_.get(), EPOLL_CTL_ADD, fd, &event) != 0)
        throw CableError(std::string("cable: cannot watch the socket: ") + std::strerror(errno));
}

void SocketCable::adopt_peer(UniqueFd peer) {
    watch(peer.get());
    peer_ = std::move(peer);
    peer_lines_.forget();
    peer_broken_ = false;
    send_pending_ = true;  // the new peer learns this side's lines at once
    send_levels();
}

void SocketCable::close_peer() {
    end_silence_limit();
    ::epoll_ctl(events_.get(), EPOLL_CTL_DEL, peer_.get(), nullptr);
    peer_.reset();
    peer_broken_ = false;
    send_pending_ = false;
}

void SocketCable::lose_peer() {
    close_peer();
    peer_lines_.gone();
    // The side that made the socket has gone with it: this side makes the next one.
    if (!listener_) meet();
}

void SocketCable::drop_peer() {
    close_peer();
    peer_lines_.forget();
}

std::string SocketCable::not_a_desk(std::uint8_t byte) const {
    const std::string at = "\"" + path_.string() + "\"";
    const std::string sent = " sent " + hex_byte(byte) + ", which no desk sends; ";
    if (listener_) return "cable: a program joined at " + at + sent + "it was let go";
    return "cable: the program at " + at + sent + "the cable has left it";
}

// While a program that joined has said nothing, the desks that come after it wait in the
// listening socket's queue, not watched, so that they are neither turned away on its account
// nor wake the loop: once it speaks they are turned away, once it is let go the first is taken.
void SocketCable::start_silence_limit() {
    const auto limit = std::max(options_.silence_limit, std::chrono::milliseconds(1));
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(limit.count() / 1000);
    when.it_value.tv_nsec = static_cast<long>(limit.count() % 1000 * 1'000'000);
    ::timerfd_settime(silence_timer_.get(), 0, &when, nullptr);
    ::epoll_ctl(events_.get(), EPOLL_CTL_DEL, listener_.get(), nullptr);
    awaiting_first_word_ = true;
}

// Setting the timer also forgets an expiry not read yet.
void SocketCable::end_silence_limit() {
    if (!awaiting_first_word_) return;
    awaiting_first_word_ = false;
    const itimerspec never{};
    ::timerfd_settime(silence_timer_.get(), 0, &never, nullptr);
    watch(listener_.get());
}

bool SocketCable::silence_limit_ran_out() {
    std::uint64_t expiries = 0;
    return awaiting_first_word_ && ::read(silence_timer_.get(), &expiries, sizeof expiries) ==
                                       static_cast<ssize_t>(sizeof expiries);
}

// Short enough for the row under the desk's screen.
std::string SocketCable::silent_peer() const {
    std::ostringstream limit;
    limit << static_cast<double>(options_.silence_limit.count()) / 1000.0;
    return "cable: a program joined and said nothing for " + limit.str() +
           " s; let go, so a desk can join";
}

bool SocketCable::take_connections() {
    for (;;) {
        UniqueFd incoming(
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!incoming) return false;
        if (!peer_is_same_user(incoming.get())) continue;
        if (peer_) {
            bool ignored = false;
            send_byte(incoming.get(), kBusy, ignored);
            continue;
        }
        adopt_peer(std::move(incoming));
        start_silence_limit();
        return true;
    }
}

bool SocketCable::read_peer() {
    bool arrived = false;
    std::uint8_t buffer[512];
    for (std::size_t taken = 0; taken < kMostBytesAPump;) {
        const std::size_t wanted = std::min(sizeof buffer, kMostBytesAPump - taken);
        const ssize_t n = ::recv(peer_.get(), buffer, wanted, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            lose_peer();
            return true;
        }
        taken += static_cast<std::size_t>(n);
        end_silence_limit();
        for (ssize_t i = 0; i < n; ++i) {
            const std::uint8_t byte = buffer[i];
            // Only the desk that listens turns a newcomer away.
            if (byte == kBusy && !listener_) {
                drop_peer();
                throw CableError("cable: the desk at \"" + path_.string() +
                                 "\" is joined to another desk already; close one of them first");
            }
            if ((byte & ~kLineBits) != kLevelsMark) {
                drop_peer();
                throw CableError(not_a_desk(byte));
            }
            peer_lines_.arrived(byte & kLineBits);
            arrived = true;
        }
    }
    return arrived;
}

bool SocketCable::pump() {
    bool changed = false;
    if (peer_ && peer_broken_) {
        changed = true;
        lose_peer();
    }
    // A peer that has gone is noticed before newcomers are taken, so that the next desk is
    // not turned away on its account.
    if (peer_) changed = read_peer() || changed;
    if (silence_limit_ran_out()) {
        drop_peer();
        throw CableError(silent_peer());
    }
    if (listener_ && !awaiting_first_word_ && take_connections()) changed = read_peer() || changed;
    if (peer_ && send_pending_) send_levels();
    return changed;
}

bool SocketCable::waiting() const {
    return reads_without_news_ >= 2 && !peer_lines_.unread();
}

void SocketCable::data_written(std::uint8_t value) {
    const auto levels = static_cast<std::uint8_t>(value & kLineBits);
    if (levels == levels_) return;
    levels_ = levels;
    reads_without_news_ = 0;
    send_pending_ = true;
    send_levels();
}

// Only the latest levels matter: a change that cannot go out now is replaced by the next one.
void SocketCable::send_levels() {
    if (!peer_ || peer_broken_) return;
    if (send_byte(peer_.get(), static_cast<std::uint8_t>(kLevelsMark | levels_), peer_broken_))
        send_pending_ = false;
}

std::uint8_t SocketCable::status_inputs() {
    const auto levels = peer_lines_.read();
    reads_without_news_ = levels == last_read_ ? reads_without_news_ + 1 : 0;
    last_read_ = levels;
    if (!levels) return platform::ParallelPort::kIdleStatus;
    return platform::ParallelCable::status_from_peer(*levels);
}

}  // namespace tsrdesk::cable
