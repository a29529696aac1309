// The desk's clock against the host's: the host's local time, or for a demo (--date, --time)
// the host's local time shifted by a fixed span, so that a demo clock, too, passes the zone's
// changes of offset (summer time) as the host's own clock does.
#pragma once

#include <chrono>

#include "apps/desk_options.h"
#include "platform/calendar_time.h"

namespace tsrdesk::app {

class DeskClock {
  public:
    // Throws std::invalid_argument for a --date or --time that is not one. A moment that comes
    // twice in the host's zone (the hour summer time ends in) is taken at its first coming;
    // one that the zone skips, as the zone moves it on.
    explicit DeskClock(const DeskOptions& options);

    // The moment the desk's clock starts at: the host's local time when it was made, or the
    // demo's moment as given (as the zone moves it when it skips that moment).
    [[nodiscard]] const platform::CalendarTime& start() const { return start_; }
    // The moment the desk's clock reads now, to the second; `behind` earlier, for a PC whose
    // virtual time stands that far behind the wall clock (negative: ahead of it).
    [[nodiscard]] platform::CalendarTime now(std::chrono::nanoseconds behind = {}) const;
    // Whether --date or --time set it apart from the host's.
    [[nodiscard]] bool demo() const { return demo_; }
    // How far it is ahead of the host's.
    [[nodiscard]] std::chrono::seconds shift() const { return shift_; }

  private:
    platform::CalendarTime start_;
    std::chrono::seconds shift_{0};
    bool demo_ = false;
};

}  // namespace tsrdesk::app
