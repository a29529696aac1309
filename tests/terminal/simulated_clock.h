// A wall clock for the live terminal that moves only while the terminal waits, and then at
// once: a desk goes through an hour in moments. It holds a pseudo-terminal for the terminal to
// draw on, reads away what is drawn (so the terminal never fills) and keeps it with the moment
// it came; actions set for a moment (a key typed, the host's clock jumped) run when the clock
// gets there.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/wall_clock.h"

namespace tsrdesk::terminal::testing {

class SimulatedClock final : public WallClock {
  public:
    struct Output {
        WallTime at;
        std::string bytes;
    };

    static constexpr WallTime kOversleep = std::chrono::microseconds(60);

    SimulatedClock() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        const winsize size{25, 80, 0, 0};
        if (slave_ >= 0) ioctl(slave_, TIOCSWINSZ, &size);
    }
    ~SimulatedClock() override {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    SimulatedClock(const SimulatedClock&) = delete;
    SimulatedClock& operator=(const SimulatedClock&) = delete;

    [[nodiscard]] bool started() const { return slave_ >= 0; }
    // The terminal's side, for LiveOptions::terminal_fd.
    [[nodiscard]] int terminal_fd() const { return slave_; }

    WallTime now() override { return now_; }

    int wait(std::span<pollfd> fds, WallTime timeout) override {
        drain();
        const WallTime end = now_ + std::max(timeout, WallTime{0});
        for (;;) {
            // What an action typed takes a moment of real time to cross the pseudo-terminal.
            const int ready = ::poll(fds.data(), fds.size(), typed_ ? 200 : 0);
            typed_ = false;
            if (ready != 0) return ready;
            if (actions_.empty() || actions_.begin()->first > end) {
                // A host's sleep ends a little after its time, as the host's timers do.
                now_ = end + kOversleep;
                return 0;
            }
            const auto next = actions_.begin();
            now_ = std::max(now_, next->first);
            const std::function<void()> action = std::move(next->second);
            actions_.erase(next);
            action();
            drain();
            if (now_ >= end) return 0;
        }
    }

    // Runs `action` once the clock reaches `when` in a wait.
    void at(WallTime when, std::function<void()> action) {
        actions_.emplace(when, std::move(action));
    }
    // Jumps the clock (a host that was suspended).
    void jump(WallTime by) { now_ += by; }
    // Types into the terminal.
    void type(std::string_view bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        typed_ = true;
    }

    [[nodiscard]] const std::vector<Output>& output() const { return output_; }

  private:
    void drain() {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return;
            if (!output_.empty() && output_.back().at == now_)
                output_.back().bytes.append(buffer, static_cast<std::size_t>(n));
            else
                output_.push_back(Output{now_, std::string(buffer, static_cast<std::size_t>(n))});
        }
    }

    int master_ = -1;
    int slave_ = -1;
    WallTime now_{std::chrono::hours(1)};
    std::multimap<WallTime, std::function<void()>> actions_;
    std::vector<Output> output_;
    bool typed_ = false;
};

}  // namespace tsrdesk::terminal::testing
