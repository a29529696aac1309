// The desk as the caller of interrupts, as a DOS application calls them: each call takes its
// registers from the code running at that moment (its stack), with DS and ES on the desk's own
// segment, so a call made from inside a hook never tramples the frames above it. The calls
// themselves, with their registers filled in, are in bios_calls.h, dos_calls.h,
// sysserv_calls.h and uiserv_calls.h.
#pragma once

#include <cstdint>

#include "common/screen_rect.h"
#include "platform/machine.h"

namespace tsrdesk::shell {

using common::ScreenPos;
using common::ScreenRect;
using platform::FarPtr;
using platform::Machine;
using platform::Registers;

class Caller {
  public:
    Caller(Machine& machine, std::uint16_t segment) : machine_(&machine), segment_(segment) {}

    [[nodiscard]] Machine& machine() const { return *machine_; }
    [[nodiscard]] platform::Memory& memory() const { return machine_->memory(); }
    // The desk's own segment (its PSP's).
    [[nodiscard]] std::uint16_t segment() const { return segment_; }
    [[nodiscard]] FarPtr at(std::uint16_t offset) const { return FarPtr{segment_, offset}; }

    // A register file for a call made now: the running code's stack and flags, DS = ES = the
    // desk's segment.
    [[nodiscard]] Registers registers() const;
    // INT n with `regs`; returns the registers as the service left them.
    Registers call(std::uint8_t vector, Registers regs) const;
    // INT n with registers() and AX = `ax`.
    Registers call(std::uint8_t vector, std::uint16_t ax) const;

  private:
    Machine* machine_;
    std::uint16_t segment_;
};

}  // namespace tsrdesk::shell
