// Wakes the live desk at the moments its PC's clock must follow the host's at once: the host's
// clock was set, the host woke from a suspend, or the zone's offset changes (summer time).
// Between them the desk compares the two clocks on the timer's rounds, which an idle desk runs
// only when it wakes.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>

#include "files/descriptor.h"

namespace tsrdesk::app {

class HostClockWatch {
  public:
    // `shift`: how far the desk's clock is ahead of the host's (a demo clock), whose changes
    // of offset come at their moments of the desk's clock.
    explicit HostClockWatch(std::chrono::seconds shift = {});

    // Readable at such a moment; -1 when the host offers no timer for it.
    [[nodiscard]] int fd() const { return timer_.get(); }
    // Takes what made it readable and waits for the next such moment.
    void take();

  private:
    void arm();

    std::chrono::seconds shift_;
    files::Descriptor timer_;
};

// The first instant after `after` at which the host zone's offset from UTC is another, within
// about a year; none when it stays.
[[nodiscard]] std::optional<std::time_t> next_offset_change(std::time_t after);

}  // namespace tsrdesk::app
