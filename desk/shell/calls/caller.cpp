// The BIOS and DOS calls of the desk.
#include "desk/shell/calls/caller.h"

#include "common/bcd.h"
#include "platform/bda.h"

namespace tsrdesk::shell {

Registers Calls::registers() const {
    Registers r = machine_->running_registers();
    r.ds = r.es = segment_;
    return r;
}

Registers Calls::call(std::uint8_t vector, Registers regs) const {
    machine_->interrupt(vector, regs);
    return regs;
}

Registers Calls::call(std::uint8_t vector, std::uint16_t ax) const {
    Registers r = registers();
    r.ax = ax;
    return call(vector, r);
}

ScreenPos Calls::cursor() const {
    Registers r = registers();
    r.ax = 0x0300;
    r.bx = 0;
    return ScreenPos::from_word(call(0x10, r).dx);
}

void Calls::set_cursor(ScreenPos at) const {
    Registers r = registers();
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = at.word();
    call(0x10, r);
}

std::uint8_t Calls::video_mode() const {
    return static_cast<std::uint8_t>(call(0x10, 0x0F00).al() & 0x7F);
}

void Calls::set_video_mode(std::uint8_t mode) const {
    call(0x10, mode);
}

std::uint16_t Calls::read_key() const {
    return call(0x16, 0x0000).ax;
}

std::optional<std::uint16_t> Calls::waiting_key() const {
    const Registers r = call(0x16, 0x0100);
    if (r.flag(platform::Flag::Zero)) return std::nullopt;
    return r.ax;
}

bool Calls::insert_state() const {
    return (call(0x16, 0x0200).al() & platform::bda::kInsert) != 0;
}

void Calls::set_insert_state(bool on) const {
    const platform::SegmentView bda = machine_->segment(platform::bda::kSegment);
    const std::uint8_t flags = bda.get(platform::bda::kShiftFlags);
    bda.set(platform::bda::kShiftFlags,
            static_cast<std::uint8_t>(on ? flags | platform::bda::kInsert
                                         : flags & ~platform::bda::kInsert));
}

std::uint8_t Calls::printer_status() const {
    Registers r = registers();
    r.ax = 0x0200;
    r.dx = 0;
    return call(0x17, r).ah();
}

DosDate Calls::date() const {
    const Registers r = call(0x21, 0x2A00);
    return {r.cx, r.dh(), r.dl(), r.al()};
}

FarPtr Calls::get_vector(std::uint8_t vector) const {
    const Registers r = call(0x21, static_cast<std::uint16_t>(0x3500 | vector));
    return FarPtr{r.es, r.bx};
}

void Calls::set_vector(std::uint8_t vector, FarPtr handler) const {
    Registers r = registers();
    r.ax = static_cast<std::uint16_t>(0x2500 | vector);
    r.ds = handler.segment;
    r.dx = handler.offset;
    call(0x21, r);
}

bool Calls::resize_own_block(std::uint16_t paragraphs) const {
    Registers r = registers();
    r.ax = 0x4A00;
    r.es = segment_;
    r.bx = paragraphs;
    return !call(0x21, r).flag(platform::Flag::Carry);
}

void Calls::print(std::string_view text) const {
    for (const char c : text) {
        Registers r = registers();
        r.ax = 0x0200;
        r.set_dl(static_cast<std::uint8_t>(c));
        call(0x21, r);
    }
}

void Calls::exit(std::uint8_t code) const {
    call(0x21, static_cast<std::uint16_t>(0x4C00 | code));
    throw platform::MachineFault("DOS did not end the desk on INT 21h function 4Ch");
}

DosDate Calls::clock_date() const {
    const Registers r = call(0x1A, 0x0400);
    return {common::from_bcd(r.ch()) * 100 + common::from_bcd(r.cl()), common::from_bcd(r.dh()),
            common::from_bcd(r.dl()), 0};
}

std::uint32_t Calls::ticks() const {
    const Registers r = call(0x1A, 0x0000);
    return static_cast<std::uint32_t>(r.cx) << 16 | r.dx;
}

ClockTime Calls::clock_time() const {
    const Registers r = call(0x1A, 0x0200);
    return {common::from_bcd(r.ch()), common::from_bcd(r.cl())};
}

}  // namespace tsrdesk::shell
