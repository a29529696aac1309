// The still-tick-count guard and its diagnostic.
#include "platform/tick_watch.h"

#include "platform/machine.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

TickWatch::TickWatch(Machine& machine, std::string waiter)
    : machine_(&machine), waiter_(std::move(waiter)) {}

void TickWatch::saw(std::uint32_t ticks) {
    const PitClocks now = machine_->now();
    if (!started_ || ticks != last_ticks_) {
        started_ = true;
        last_ticks_ = ticks;
        last_change_ = now;
        return;
    }
    if (now - last_change_ > kStillLimit)
        throw UnendingWait(
            waiter_ + " waits on the BIOS tick count (0040:006C), but it has stood at " +
            std::to_string(ticks) + " for " + describe_time(now - last_change_) +
            " of virtual time: " + why_still() + " (virtual time " + describe_time(now) + ")");
}

std::string TickWatch::why_still() const {
    const Pic& pic = machine_->pic();
    if (pic.state().masked & 0x0001)
        return "the timer's IRQ 0 is masked at the interrupt controller (port 21h bit 0)";
    if (!pic.could_deliver(0))
        return "the timer's IRQ 0 cannot be taken while an interrupt of its priority is still "
               "in service (the wait runs inside an interrupt handler that sent no EOI)";
    return "the INT 08h handler at " + to_string(machine_->vector(0x08)) +
           " does not count the ticks; a hook there must pass each tick on to the handler it "
           "replaced";
}

}  // namespace tsrdesk::platform
