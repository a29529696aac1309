// Terminal settings and output of the session.
#include "terminal/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "terminal/signal_relay.h"

namespace tsrdesk::terminal {

namespace {

std::string error_text(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

TtySession::TtySession(int fd, ModeOptions modes, SignalRelay* relay)
    : modes_(modes), relay_(relay) {
    const char* name = ttyname(fd);
    if (name == nullptr)
        throw std::runtime_error("the desk needs a terminal, and file descriptor " +
                                 std::to_string(fd) + " is none");
    const std::string path = name;
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(error_text("cannot open the terminal", path));
    if (tcgetattr(fd_, &saved_) != 0) {
        const std::string message = error_text("cannot read the settings of the terminal", path);
        close(fd_);
        throw std::runtime_error(message);
    }
    enter();
}

TtySession::~TtySession() {
    leave();
    close(fd_);
}

void TtySession::set_raw() {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
    // What waits now was received before: translated as the saved settings say.
    int waiting = 0;
    const bool cr_to_lf = (saved_.c_iflag & ICRNL) != 0 && (saved_.c_iflag & IGNCR) == 0;
    cooked_left_ = cr_to_lf && ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0
                       ? static_cast<std::size_t>(waiting)
                       : 0;
}

void TtySession::restore_settings() {
    tcsetattr(fd_, TCSANOW, &saved_);
}

void TtySession::enter() {
    if (entered_) return;
    set_raw();
    write(enter_sequence(modes_));
    flush(std::chrono::milliseconds(200));
    entered_ = true;
    if (relay_) relay_->set_restore(fd_, saved_, leave_sequence(modes_));
}

void TtySession::refresh() {
    if (!entered_) return;
    set_raw();
    write(refresh_sequence(modes_));
    flush(std::chrono::milliseconds(200));
}

void TtySession::leave() {
    if (!entered_) return;
    if (relay_) relay_->clear_restore();
    // Whatever the desk still had to say is dropped if the terminal does not take it soon.
    flush(std::chrono::milliseconds(250));
    pending_.clear();
    write(leave_sequence(modes_));
    flush(std::chrono::milliseconds(500));
    pending_.clear();
    restore_settings();
    entered_ = false;
}

TerminalSize TtySession::size() const {
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) != 0) return {};
    return TerminalSize{ws.ws_col, ws.ws_row};
}

std::uint8_t TtySession::erase_byte() const {
    const cc_t erase = saved_.c_cc[VERASE];
    return erase == 0x08 ? 0x08 : 0x7F;
}

void TtySession::write(std::string_view bytes) {
    if (gone_) return;
    pending_.append(bytes);
    flush();
}

bool TtySession::flush(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!pending_.empty() && !gone_) {
        const ssize_t n = ::write(fd_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            gone_ = true;  // hung up: nobody reads any more
            pending_.clear();
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    return pending_.empty();
}

bool TtySession::read_input(std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t from = into.size();
            into.append(buffer, static_cast<std::size_t>(n));
            const std::size_t cooked = std::min(cooked_left_, static_cast<std::size_t>(n));
            std::replace(into.begin() + static_cast<std::ptrdiff_t>(from),
                         into.begin() + static_cast<std::ptrdiff_t>(from + cooked), '\n', '\r');
            cooked_left_ -= cooked;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;  // 0 or EIO: the terminal hung up
    }
}

}  // namespace tsrdesk::terminal
