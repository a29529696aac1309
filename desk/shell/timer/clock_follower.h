// Keeps the PC's clock on the host's local time, as a program that sets the clock from a time
// source would: the desk compares the two once a second and sets the PC's clock when they part
// (the zone's offset changed for summer time, the host's clock was set, the host slept).
#pragma once

#include <chrono>

#include "desk/shell/calls/caller.h"
#include "desk/shell/shell_options.h"

namespace tsrdesk::shell {

class ClockFollower {
  public:
    // The PC's clock differs from the host's by the pacing (virtual time runs up to a second
    // ahead of the wall clock) and by the seconds both are read in; a larger difference is a
    // step, which the PC's clock follows.
    static constexpr std::chrono::seconds kTolerance{5};

    // `may_have_parted`, when given, is asked first: the clocks are compared only when it says
    // they may have parted.
    ClockFollower(const Caller& caller, HostClock host, std::function<bool()> may_have_parted = {})
        : caller_(&caller), host_(std::move(host)), may_have_parted_(std::move(may_have_parted)) {}

    // When the PC's clock and the host's differ by kTolerance or more, sets the PC's to the
    // host's through the BIOS (the real-time clock's date and time, and the tick count that the
    // status line and DOS count time by) and DOS (its date, which a set tick count no longer
    // moves on at midnight). Whether it did.
    bool follow() const;

  private:
    const Caller* caller_;
    HostClock host_;
    std::function<bool()> may_have_parted_;
};

}  // namespace tsrdesk::shell
