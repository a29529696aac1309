// Waiting for a key in front of a view that the desk keeps current: the list of the book, the
// month.
#pragma once

#include <cstdint>
#include <functional>

#include "desk/shell/calls/caller.h"
#include "desk/shell/timer/timer_work.h"

namespace tsrdesk::shell {

// The next key the person presses, read through the BIOS with the hardware cursor below the
// screen (the view shows where the person is with a bar), while `redraw` draws the view again
// whenever the book or the clock's minute changes (a LiveView).
std::uint16_t read_key_in_live_view(const Caller& caller, TimerWork& timers,
                                    std::function<void()> redraw);

}  // namespace tsrdesk::shell
