// A guard for waits that measure time with the BIOS tick count: it notices when the count
// stands still while virtual time goes on, so such a wait faults instead of spinning for ever.
#pragma once

#include <cstdint>
#include <string>

#include "platform/virtual_time.h"

namespace tsrdesk::platform {

class Machine;

class TickWatch {
  public:
    // How long the count may stand still: the timer ticks about 18 times a second, so 2 s
    // without a tick means nothing is counting them any more.
    static constexpr PitClocks kStillLimit{2 * kPitHz};

    // `waiter` names the wait in the diagnostic ("INT 61h AH=30h").
    TickWatch(Machine& machine, std::string waiter);

    // Called with each tick count the wait reads. Throws UnendingWait once the count has stood
    // at one value for more than kStillLimit of virtual time.
    void saw(std::uint32_t ticks);

  private:
    [[nodiscard]] std::string why_still() const;

    Machine* machine_;
    std::string waiter_;
    std::uint32_t last_ticks_ = 0;
    PitClocks last_change_{0};
    bool started_ = false;
};

}  // namespace tsrdesk::platform
