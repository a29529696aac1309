// How long a machine whose program waits for a key goes on without showing anything new of its
// own accord: what a front end may sleep through while nobody types.
#pragma once

#include <optional>

#include "platform/virtual_time.h"

namespace tsrdesk::platform {

class Machine;

// The first moment after now at which such a machine may change what it shows, as far as its
// clocks tell: the next scheduled event other than the timer's tick (the real-time clock's
// alarm, keys being typed, a timer a program set), the real-time clock's next minute, and the
// tick count's next minute, both as DOS reads the count (65,536 PIT clocks a tick) and as the
// resident clocks of the PC read it (hours of 100076h / 16 ticks, minutes of 4450h / 16).
// Nothing when machine code holds the timer's vectors (08h, 1Ch): such a program may show
// something at any tick. Native routines on them (the BIOS's, the resident programs', the
// desk's) show changes only at the moments above.
[[nodiscard]] std::optional<PitClocks> quiet_until(const Machine& machine);

// The tick count after `ticks` at which the time of day it stands for next shows another minute,
// by either reading above; at most the count of a day, where it begins again at 0.
[[nodiscard]] std::uint32_t next_minute_tick(std::uint32_t ticks);

}  // namespace tsrdesk::platform
