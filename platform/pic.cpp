// Priority resolution and end-of-interrupt handling of the cascaded interrupt controllers.
#include "platform/pic.h"

namespace tsrdesk::platform {

namespace {

constexpr std::uint16_t bit(int irq) {
    return static_cast<std::uint16_t>(1u << irq);
}

}  // namespace

int Pic::pending_with_slave(unsigned open) const {
    const unsigned in_service = state_.in_service;
    const int slave = chip_choice(open >> 8, in_service >> 8);
    // The master sees the slave's request on its cascade line 2, not a request of its own.
    unsigned master = open & 0xFBu;
    if (slave >= 0 && (state_.masked & bit(2)) == 0) master |= bit(2);
    const int line = chip_choice(master, in_service & 0xFFu);
    return line == 2 ? 8 + slave : line;
}

bool Pic::could_deliver(int irq) const {
    Pic probe;
    probe.state_ = state_;
    probe.state_.requested = bit(irq);
    return probe.pending() == irq;
}

std::uint8_t Pic::read_port(std::uint16_t port) const {
    const bool slave = (port & 0xF0) == 0xA0;
    const int shift = slave ? 8 : 0;
    if (port & 1) return static_cast<std::uint8_t>(state_.masked >> shift);
    const bool isr = slave ? read_isr_slave_ : read_isr_master_;
    return static_cast<std::uint8_t>((isr ? state_.in_service : state_.requested) >> shift);
}

}  // namespace tsrdesk::platform
