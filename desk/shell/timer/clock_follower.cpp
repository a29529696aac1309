// Setting the PC's clock from the host's.
#include "desk/shell/timer/clock_follower.h"

#include "common/bcd.h"
#include "platform/virtual_time.h"

namespace tsrdesk::shell {

namespace {

using common::from_bcd;
using common::to_bcd;
using platform::CalendarTime;

// The PC's clock as the BIOS reads it, to the second.
CalendarTime pc_clock(const Calls& calls) {
    Registers date = calls.call(0x1A, 0x0400);
    Registers time = calls.call(0x1A, 0x0200);
    if (const Registers again = calls.call(0x1A, 0x0400);
        again.cx != date.cx || again.dx != date.dx) {
        date = again;  // midnight came between the calls
        time = calls.call(0x1A, 0x0200);
    }
    return {from_bcd(date.ch()) * 100 + from_bcd(date.cl()),
            from_bcd(date.dh()),
            from_bcd(date.dl()),
            from_bcd(time.ch()),
            from_bcd(time.cl()),
            from_bcd(time.dh())};
}

void set_pc_clock(const Calls& calls, const CalendarTime& t) {
    Registers r = calls.registers();
    r.ax = 0x0500;
    r.cx = Registers::word(to_bcd(t.year / 100), to_bcd(t.year % 100));
    r.dx = Registers::word(to_bcd(t.month), to_bcd(t.day));
    calls.call(0x1A, r);
    r = calls.registers();
    r.ax = 0x0300;
    r.cx = Registers::word(to_bcd(t.hour), to_bcd(t.minute));
    r.dx = Registers::word(to_bcd(t.second), 0);
    calls.call(0x1A, r);
    const std::int64_t second_of_day = t.hour * 3600 + t.minute * 60 + t.second;
    const auto ticks = static_cast<std::uint32_t>(second_of_day * platform::kPitHz / 65536);
    r = calls.registers();
    r.ax = 0x0100;
    r.cx = static_cast<std::uint16_t>(ticks >> 16);
    r.dx = static_cast<std::uint16_t>(ticks);
    calls.call(0x1A, r);
    r = calls.registers();
    r.ax = 0x2B00;
    r.cx = static_cast<std::uint16_t>(t.year);
    r.dx = Registers::word(static_cast<std::uint8_t>(t.month), static_cast<std::uint8_t>(t.day));
    calls.call(0x21, r);
}

}  // namespace

bool ClockFollower::follow() const {
    if (!host_) return false;
    const CalendarTime host = host_();
    // The PC's clock and DOS hold the years 1980 to 2099.
    if (!host.valid() || host.year < 1980 || host.year > 2099) return false;
    const auto apart = host.to_sys_seconds() - pc_clock(*calls_).to_sys_seconds();
    if (apart < kTolerance && apart > -kTolerance) return false;
    set_pc_clock(*calls_, host);
    return true;
}

}  // namespace tsrdesk::shell
