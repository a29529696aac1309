// Setting the PC's clock from the host's.
#include "desk/shell/timer/clock_follower.h"

#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/dos_calls.h"
#include "platform/virtual_time.h"

namespace tsrdesk::shell {

namespace {

using platform::CalendarTime;

// The PC's clock as the BIOS reads it, to the second.
CalendarTime pc_clock(const Caller& caller) {
    ClockDate date = clock_date(caller);
    ClockTime time = clock_time(caller);
    if (const ClockDate again = clock_date(caller); again != date) {
        date = again;  // midnight came between the calls
        time = clock_time(caller);
    }
    return {date.year, date.month, date.day, time.hour, time.minute, time.second};
}

void set_pc_clock(const Caller& caller, const CalendarTime& t) {
    set_clock_date(caller, {t.year, t.month, t.day});
    set_clock_time(caller, {t.hour, t.minute, t.second});
    const std::int64_t second_of_day = t.hour * 3600 + t.minute * 60 + t.second;
    set_ticks(caller, static_cast<std::uint32_t>(second_of_day * platform::kPitHz / 65536));
    set_dos_date(caller, t.year, t.month, t.day);
}

}  // namespace

bool ClockFollower::follow() const {
    if (!host_ || (may_have_parted_ && !may_have_parted_())) return false;
    const CalendarTime host = host_();
    // The PC's clock and DOS hold the years 1980 to 2099.
    if (!host.valid() || host.year < 1980 || host.year > 2099) return false;
    const auto apart = host.to_sys_seconds() - pc_clock(*caller_).to_sys_seconds();
    if (apart < kTolerance && apart > -kTolerance) return false;
    set_pc_clock(*caller_, host);
    return true;
}

}  // namespace tsrdesk::shell
