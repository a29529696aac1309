// Priority resolution and end-of-interrupt handling of the cascaded interrupt controllers.
#include "platform/pic.h"

namespace tsrdesk::platform {

namespace {

constexpr std::uint16_t bit(int irq) {
    return static_cast<std::uint16_t>(1u << irq);
}

}  // namespace

std::optional<int> Pic::pending() const {
    if ((state_.requested & ~state_.masked) == 0) return std::nullopt;
    // Each chip takes its lowest-numbered line; a chip stops at a line already in service.
    const auto chip_choice = [this](int first) -> std::optional<int> {
        for (int line = first; line < first + 8; ++line) {
            if (state_.in_service & bit(line)) return std::nullopt;
            const bool cascade = first == 0 && line == 2;
            const bool requested =
                cascade ? slave_pending().has_value() : (state_.requested & bit(line)) != 0;
            if (requested && !(state_.masked & bit(line))) return cascade ? slave_pending() : line;
        }
        return std::nullopt;
    };
    return chip_choice(0);
}

std::optional<int> Pic::slave_pending() const {
    for (int line = 8; line < 16; ++line) {
        if (state_.in_service & bit(line)) return std::nullopt;
        if ((state_.requested & bit(line)) && !(state_.masked & bit(line))) return line;
    }
    return std::nullopt;
}

bool Pic::could_deliver(int irq) const {
    Pic probe;
    probe.state_ = state_;
    probe.state_.requested = bit(irq);
    return probe.pending() == irq;
}

std::optional<std::uint8_t> Pic::acknowledge() {
    const auto irq = pending();
    if (!irq) return std::nullopt;
    state_.requested &= static_cast<std::uint16_t>(~bit(*irq));
    state_.in_service |= bit(*irq);
    if (*irq >= 8) state_.in_service |= bit(2);
    return vector_of(*irq);
}

void Pic::end_of_interrupt(bool slave, std::optional<int> specific) {
    const int first = slave ? 8 : 0;
    if (specific) {
        state_.in_service &= static_cast<std::uint16_t>(~bit(first + *specific));
        return;
    }
    // A non-specific EOI clears the chip's highest-priority (lowest-numbered) bit in service.
    for (int line = first; line < first + 8; ++line) {
        if (state_.in_service & bit(line)) {
            state_.in_service &= static_cast<std::uint16_t>(~bit(line));
            return;
        }
    }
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
