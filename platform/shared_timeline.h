// Two machines on one virtual timeline, for work that needs both at once (a transfer over a
// cable between them). Each machine runs on a thread of its own, and a machine goes on only
// while it is not ahead of the other in virtual time, so the two advance together and a run
// gives the same result every time.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace tsrdesk::platform {

// Runs `work_a` on machine `a` and `work_b` on machine `b` together and returns when both are
// done. A machine whose work ends first idles on, so the other never waits for it. An
// exception from either work is thrown here once both have stopped. If one machine stops
// advancing (a routine that spins without letting time pass), the other ends with a
// MachineFault after 20 seconds of wall time instead of waiting for ever.
void run_together(Machine& a, const std::function<void()>& work_a, Machine& b,
                  const std::function<void()>& work_b);

}  // namespace tsrdesk::platform
