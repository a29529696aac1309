// The BIOS calls of the desk.
#include "desk/shell/calls/bios_calls.h"

#include "common/bcd.h"
#include "platform/bda.h"

namespace tsrdesk::shell {

namespace {

using common::from_bcd;
using common::to_bcd;

}  // namespace

ScreenPos cursor(const Caller& caller) {
    Registers r = caller.registers();
    r.ax = 0x0300;
    r.bx = 0;
    return ScreenPos::from_word(caller.call(0x10, r).dx);
}

void set_cursor(const Caller& caller, ScreenPos at) {
    Registers r = caller.registers();
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = at.word();
    caller.call(0x10, r);
}

std::uint8_t video_mode(const Caller& caller) {
    return static_cast<std::uint8_t>(caller.call(0x10, 0x0F00).al() & 0x7F);
}

void set_video_mode(const Caller& caller, std::uint8_t mode) {
    caller.call(0x10, mode);
}

std::uint16_t read_key(const Caller& caller) {
    return caller.call(0x16, 0x0000).ax;
}

bool insert_state(const Caller& caller) {
    return (caller.call(0x16, 0x0200).al() & platform::bda::kInsert) != 0;
}

void set_insert_state(const Caller& caller, bool on) {
    const platform::SegmentView bda = caller.machine().segment(platform::bda::kSegment);
    const std::uint8_t flags = bda.get(platform::bda::kShiftFlags);
    bda.set(platform::bda::kShiftFlags,
            static_cast<std::uint8_t>(on ? flags | platform::bda::kInsert
                                         : flags & ~platform::bda::kInsert));
}

std::uint8_t printer_status(const Caller& caller) {
    Registers r = caller.registers();
    r.ax = 0x0200;
    r.dx = 0;
    return caller.call(0x17, r).ah();
}

ClockDate clock_date(const Caller& caller) {
    const Registers r = caller.call(0x1A, 0x0400);
    return {from_bcd(r.ch()) * 100 + from_bcd(r.cl()), from_bcd(r.dh()), from_bcd(r.dl())};
}

ClockTime clock_time(const Caller& caller) {
    const Registers r = caller.call(0x1A, 0x0200);
    return {from_bcd(r.ch()), from_bcd(r.cl()), from_bcd(r.dh())};
}

void set_clock_date(const Caller& caller, ClockDate date) {
    Registers r = caller.registers();
    r.ax = 0x0500;
    r.cx = Registers::word(to_bcd(date.year / 100), to_bcd(date.year % 100));
    r.dx = Registers::word(to_bcd(date.month), to_bcd(date.day));
    caller.call(0x1A, r);
}

void set_clock_time(const Caller& caller, ClockTime time) {
    Registers r = caller.registers();
    r.ax = 0x0300;
    r.cx = Registers::word(to_bcd(time.hour), to_bcd(time.minute));
    r.dx = Registers::word(to_bcd(time.second), 0);
    caller.call(0x1A, r);
}

std::uint32_t ticks(const Caller& caller) {
    const Registers r = caller.call(0x1A, 0x0000);
    return static_cast<std::uint32_t>(r.cx) << 16 | r.dx;
}

void set_ticks(const Caller& caller, std::uint32_t ticks) {
    Registers r = caller.registers();
    r.ax = 0x0100;
    r.cx = static_cast<std::uint16_t>(ticks >> 16);
    r.dx = static_cast<std::uint16_t>(ticks);
    caller.call(0x1A, r);
}

void reset_clock_alarm(const Caller& caller) {
    caller.call(0x1A, 0x0700);
}

}  // namespace tsrdesk::shell
