// What the CPU sees of the machine around it: memory, ports, time, interrupt requests, and the
// addresses where native routines take over from machine code.
#pragma once

#include <cstdint>
#include <string>

namespace tsrdesk::cpu {

// What happened when control reached an address the CPU had been told to watch.
enum class Landing : std::uint8_t {
    Ran,    // a native routine ran there and returned as it declares: carry on at CS:IP
    Leave,  // the code returned to the native caller that started this run: the run ends
    Code,   // nothing native here after all: interpret the bytes
};

class Bus {
  public:
    virtual ~Bus() = default;

    // The memory: kAddressSpaceBytes bytes, the first megabyte and the 64 KiB above it that
    // the address line A20 reaches. The CPU reads and writes it directly.
    [[nodiscard]] virtual std::uint8_t* memory() = 0;

    virtual std::uint8_t in8(std::uint16_t port) = 0;
    virtual void out8(std::uint16_t port, std::uint8_t value) = 0;

    // The CPU's clock count has reached `clocks`: the bus lets that time pass (due events
    // happen, interrupt requests may open) and returns the clock count at which it wants to
    // be told again. It may return `clocks` itself, for an interrupt request that is open.
    virtual std::int64_t reached(std::int64_t clocks) = 0;
    // The vector of the hardware interrupt to take now, acknowledged at the controller; or -1
    // when none is pending. Asked only when IF is set.
    virtual int acknowledge_interrupt() = 0;
    // The CPU halts at clock count `clocks`: let time pass to the next event. With
    // `interrupts_enabled` false nothing can wake it; the bus decides what becomes of that.
    virtual void halt(std::int64_t clocks, bool interrupts_enabled) = 0;

    // Control reached `linear`, which the CPU was told to watch (Cpu::watch). The CPU's
    // registers are up to date, FLAGS included.
    virtual Landing land(std::uint32_t linear) = 0;

    // The CPU cannot go on (an instruction outside real mode, a shutdown): the bus throws.
    [[noreturn]] virtual void fault(const std::string& message) = 0;
};

}  // namespace tsrdesk::cpu
