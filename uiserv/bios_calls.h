// The BIOS video calls uiserv makes, each on a copy of the caller's registers so that the
// caller's own come back untouched.
#pragma once

#include <cstdint>

#include "platform/interrupt_on_copy.h"
#include "platform/machine.h"

namespace tsrdesk::uiserv::bios {

using platform::Machine;
using platform::Registers;

// INT 10h with AX, BX, CX and DX given; SI and the rest stay the caller's.
inline void Video(Machine& m, const Registers& base, std::uint16_t ax, std::uint16_t bx,
                  std::uint16_t cx, std::uint16_t dx) {
    platform::interrupt_on_copy(m, base, 0x10, {ax, bx, cx, dx, base.si});
}

inline void SetCursor(Machine& m, const Registers& base, std::uint8_t page,
                      std::uint16_t position) {
    Video(m, base, 0x0200, static_cast<std::uint16_t>(page << 8), base.cx, position);
}
inline void Teletype(Machine& m, const Registers& base, std::uint8_t ch) {
    Video(m, base, static_cast<std::uint16_t>(0x0E00 | ch), 0x0000, base.cx, base.dx);
}
// Teletype on the caller's page (the BIOS writes teletype output on the active page).
inline void TeletypeOn(Machine& m, const Registers& base, std::uint8_t page, std::uint8_t ch) {
    Video(m, base, static_cast<std::uint16_t>(0x0E00 | ch), static_cast<std::uint16_t>(page << 8),
          base.cx, base.dx);
}
inline void WriteChars(Machine& m, const Registers& base, std::uint8_t page, std::uint8_t ch,
                       std::uint16_t count) {
    Video(m, base, static_cast<std::uint16_t>(0x0A00 | ch), static_cast<std::uint16_t>(page << 8),
          count, base.dx);
}
// AL of BIOS function 0Fh.
inline std::uint8_t VideoMode(Machine& m, const Registers& base) {
    return platform::interrupt_on_copy(m, base, 0x10, {0x0F00, base.bx, base.cx, base.dx, base.si})
        .al();
}

}  // namespace tsrdesk::uiserv::bios
