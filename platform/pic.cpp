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

void Pic::end_of_interrupt(bool slave, std::optional<int> specific) {
    const int first = slave ? 8 : 0;
    if (specific) {
        state_.in_service &= static_cast<std::uint16_t>(~bit(first + *specific));
        return;
    }
    // A non-specific EOI clears the chip's highest-priority (lowest-numbered) bit in service.
    const unsigned chip = (state_.in_service >> first) & 0xFFu;
    if (chip != 0)
        state_.in_service &= static_cast<std::uint16_t>(~bit(first + std::countr_zero(chip)));
}

void Pic::write_port(std::uint16_t port, std::uint8_t value) {
    const bool slave = (port & 0xF0) == 0xA0;
    if (port & 1) {
        const int shift = slave ? 8 : 0;
        state_.masked =
            static_cast<std::uint16_t>((state_.masked & ~(0xFF << shift)) | (value << shift));
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3: bit 1-0 = 11 selects ISR reads, 10 IRR reads
        if ((value & 0x02) != 0) (slave ? read_isr_slave_ : read_isr_master_) = (value & 1) != 0;
        return;
    }
    if ((value & 0x10) != 0) return;  // ICW1: the BIOS's initialisation is fixed here
    if ((value & 0xE0) == 0x20) end_of_interrupt(slave, std::nullopt);
    if ((value & 0xE0) == 0x60) end_of_interrupt(slave, value & 7);
}

std::uint8_t Pic::read_port(std::uint16_t port) const {
    const bool slave = (port & 0xF0) == 0xA0;
    const int shift = slave ? 8 : 0;
    if (port & 1) return static_cast<std::uint8_t>(state_.masked >> shift);
    const bool isr = slave ? read_isr_slave_ : read_isr_master_;
    return static_cast<std::uint8_t>((isr ? state_.in_service : state_.requested) >> shift);
}

}  // namespace tsrdesk::platform
