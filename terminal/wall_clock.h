// Host time for pacing and timeouts: a clock that also runs while the host sleeps, so that the
// live desk sees a suspend of the host as time that passed.
#pragma once

#include <poll.h>

#include <chrono>
#include <span>

namespace tsrdesk::terminal {

// Nanoseconds since some fixed moment (the host's boot).
using WallTime = std::chrono::nanoseconds;

WallTime wall_now();

// Where the live terminal reads the time and sleeps: the host's clock, or a simulated one that
// runs a desk through hours in moments (tests and benchmarks).
class WallClock {
  public:
    virtual ~WallClock() = default;
    [[nodiscard]] virtual WallTime now() = 0;
    // Waits as ppoll() does until one of `fds` is ready or `timeout` has passed: the number
    // ready, 0 at the timeout, -1 when a signal came.
    virtual int wait(std::span<pollfd> fds, WallTime timeout) = 0;
};

// CLOCK_BOOTTIME and ppoll().
WallClock& host_wall_clock();

}  // namespace tsrdesk::terminal
