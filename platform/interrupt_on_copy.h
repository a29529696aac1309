// A service call as a program makes it: an interrupt on a copy of the caller's registers.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace tsrdesk::platform {

// The registers a call passes in; every other one is the caller's.
struct CallRegisters {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0, cx = 0, dx = 0, si = 0;
};

// INT `vector` on a copy of `caller` with AX, BX, CX, DX and SI from `in`, so that the
// caller's own register file comes back untouched. Returns the registers the service left.
inline Registers interrupt_on_copy(Machine& machine, const Registers& caller, std::uint8_t vector,
                                   const CallRegisters& in) {
    Registers r = caller;
    r.ax = in.ax;
    r.bx = in.bx;
    r.cx = in.cx;
    r.dx = in.dx;
    r.si = in.si;
    machine.interrupt(vector, r);
    return r;
}

}  // namespace tsrdesk::platform
