// Host time for pacing and timeouts: a clock that also runs while the host sleeps, so that a
// PC clock paced by it still agrees with the wall clock after a laptop lid was closed.
#pragma once

#include <chrono>

namespace tsrdesk::terminal {

// Nanoseconds since some fixed moment (the host's boot).
using WallTime = std::chrono::nanoseconds;

WallTime wall_now();

}  // namespace tsrdesk::terminal
