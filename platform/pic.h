// The AT's two cascaded 8259 interrupt controllers, reduced to request, service and mask bits.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

namespace tsrdesk::platform {

// IRQ 0-7 on the master (vectors 08h-0Fh), IRQ 8-15 on the slave (vectors 70h-77h), cascaded on
// IRQ 2. Fixed priorities: IRQ 0, 1, then 8-15 (through IRQ 2), then 3-7.
class Pic {
  public:
    struct State {
        std::uint16_t requested = 0;   // IRR, bit n = IRQ n
        std::uint16_t in_service = 0;  // ISR
        std::uint16_t masked = 0;      // IMR
        friend bool operator==(const State&, const State&) = default;
    };

    // An edge on IRQ line `irq` (0-15); it stays requested until acknowledged.
    void raise(int irq) { state_.requested |= static_cast<std::uint16_t>(1u << irq); }

    // The IRQ that the CPU would take now, if any: requested, not masked, and of higher
    // priority than everything in service.
    [[nodiscard]] std::optional<int> pending() const {
        const int irq = pending_irq();
        return irq < 0 ? std::nullopt : std::optional<int>(irq);
    }
    // The same, -1 for none.
    [[nodiscard]] int pending_irq() const {
        const unsigned open = state_.requested & ~state_.masked & 0xFFFFu;
        if (open == 0) return -1;
        if ((open & 0xFF00u) == 0) [[likely]]
            return chip_choice(open & 0xFBu, state_.in_service & 0xFFu);
        return pending_with_slave(open);
    }
    // Takes the pending IRQ into service and returns its vector.
    std::optional<std::uint8_t> acknowledge() {
        const int irq = pending_irq();
        if (irq < 0) return std::nullopt;
        return take(irq);
    }
    // Takes `irq`, which pending_irq() has just named, into service and returns its vector.
    std::uint8_t take(int irq) {
        const auto line = static_cast<std::uint16_t>(1u << irq);
        state_.requested &= static_cast<std::uint16_t>(~line);
        state_.in_service |= line;
        if (irq >= 8) state_.in_service |= 0x0004;  // the cascade line on the master
        return vector_of(irq);
    }
    // Whether any line is requested and not masked: without one, nothing can be pending.
    [[nodiscard]] bool any_open_request() const {
        return (state_.requested & ~state_.masked & 0xFFFF) != 0;
    }
    // Whether `irq` could be taken once requested (not masked, not blocked by service).
    [[nodiscard]] bool could_deliver(int irq) const;

    // Whether `port` is one of the controllers': 20h, 21h, A0h, A1h.
    static constexpr bool owns(std::uint16_t port) { return (port & 0xFF7E) == 0x20; }
    // Port interface: 20h/A0h command (non-specific EOI 20h, specific EOI 60h+n, OCW3 read
    // select), 21h/A1h mask register. Inline, so that the end-of-interrupt write of a handler
    // comes down to clearing one bit.
    void write_port(std::uint16_t port, std::uint8_t value) {
        const bool slave = (port & 0xF0) == 0xA0;
        if (port & 1) {
            const int shift = slave ? 8 : 0;
            state_.masked =
                static_cast<std::uint16_t>((state_.masked & ~(0xFF << shift)) | (value << shift));
            return;
        }
        if ((value & 0x18) == 0x08) {  // OCW3: bit 1-0 = 11 selects ISR reads, 10 IRR reads
            if ((value & 0x02) != 0)
                (slave ? read_isr_slave_ : read_isr_master_) = (value & 1) != 0;
            return;
        }
        if ((value & 0x10) != 0) return;  // ICW1: the BIOS's initialisation is fixed here
        if ((value & 0xE0) == 0x20) end_of_interrupt(slave, std::nullopt);
        if ((value & 0xE0) == 0x60) end_of_interrupt(slave, value & 7);
    }
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port) const;

    [[nodiscard]] const State& state() const { return state_; }
    void restore(const State& s) { state_ = s; }
    // Puts back what was in service, keeping requests that arrived since.
    void restore_in_service(std::uint16_t in_service) { state_.in_service = in_service; }

    static constexpr std::uint8_t vector_of(int irq) {
        return static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
    }

  private:
    // The line one 8259 takes among `candidates` (bit n = line n, requested and open): its
    // lowest-numbered one, unless a line of the same or higher priority is in service; -1 for
    // none.
    static int chip_choice(unsigned candidates, unsigned in_service) {
        if (candidates == 0) return -1;
        const unsigned lowest = candidates & (~candidates + 1);
        if ((in_service & ((lowest << 1) - 1)) != 0) return -1;
        return std::countr_zero(candidates);
    }
    [[nodiscard]] int pending_with_slave(unsigned open) const;
    void end_of_interrupt(bool slave, std::optional<int> specific) {
        const int first = slave ? 8 : 0;
        if (specific) {
            state_.in_service &= static_cast<std::uint16_t>(~(1u << (first + *specific)));
            return;
        }
        // A non-specific EOI clears the chip's highest-priority (lowest-numbered) bit in
        // service.
        const unsigned chip = (state_.in_service >> first) & 0xFFu;
        if (chip != 0)
            state_.in_service &=
                static_cast<std::uint16_t>(~(1u << (first + std::countr_zero(chip))));
    }

    State state_;
    bool read_isr_master_ = false;
    bool read_isr_slave_ = false;
};

}  // namespace tsrdesk::platform
