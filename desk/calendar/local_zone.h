// The host's local time, in which the desk's clock and so the book's appointments run.
#pragma once

#include <chrono>
#include <ctime>
#include <unordered_map>

#include "desk/book/appointment.h"

namespace tsrdesk::calendar {

// Local time as the C library gives it: the zone that TZ names, or the system's.
class LocalZone {
  public:
    // Reads TZ again, so that a change of it since the program started is honoured.
    LocalZone();

    // The local date and minute of an instant (seconds dropped).
    [[nodiscard]] book::Moment moment_at(std::time_t t) const;
    // Seconds east of UTC at an instant. Remembered per quarter of an hour, the finest step
    // at which any zone's offset changes.
    int offset_at(std::time_t t);

  private:
    std::unordered_map<std::time_t, int> offsets_;  // by quarter hour since the epoch
};

}  // namespace tsrdesk::calendar
