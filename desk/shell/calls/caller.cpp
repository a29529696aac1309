// Calls of interrupts from the running code.
#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

Registers Caller::registers() const {
    Registers r = machine_->running_registers();
    r.ds = r.es = segment_;
    return r;
}

Registers Caller::call(std::uint8_t vector, Registers regs) const {
    machine_->interrupt(vector, regs);
    return regs;
}

Registers Caller::call(std::uint8_t vector, std::uint16_t ax) const {
    Registers r = registers();
    r.ax = ax;
    return call(vector, r);
}

}  // namespace tsrdesk::shell
