// The 80286 real-mode interpreter (an 8086 or 8088 by its model): it runs machine code on a
// register file it is given, talking to the machine only through its Bus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cpu/bus.h"
#include "cpu/core.h"
#include "cpu/model.h"
#include "cpu/registers.h"

namespace tsrdesk::cpu {

class Cpu {
  public:
    Cpu(Model model, Bus& bus);
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    [[nodiscard]] Model model() const { return core_.model; }

    struct Limits {
        std::uint64_t instructions = 0;  // at most this many; 0 for no limit
        bool stop_at_hlt = false;        // a HLT ends the run once executed
    };
    struct Outcome {
        std::uint64_t instructions = 0;  // counted only when Limits::instructions is set
        bool halted = false;             // a HLT ended the run
        bool limit_reached = false;      // the run ended at Limits::instructions
    };
    // Runs machine code on `regs` from CS:IP, until control returns to the native caller
    // (the bus says so), a limit is reached, or an exception of the machine's leaves it. The
    // register file is the one the code runs on: no copy is made. Runs nest: a native
    // routine reached from machine code may start another on any register file.
    Outcome run(Registers& regs, const Limits& limits);
    Outcome run(Registers& regs) { return run(regs, Limits{}); }

    // Addresses at which control hands over to the bus (native routines, return points).
    // Looked at only when a jump, call, return or interrupt lands on them.
    void watch(std::uint32_t linear, bool on);
    [[nodiscard]] bool watched(std::uint32_t linear) const {
        return linear < kAddressSpaceBytes && core_.is_watched(linear);
    }

    // The address line A20: off, addresses wrap at 1 MiB as on an 8086.
    void set_a20(bool on) {
        core_.a20_mask = on ? 0x1FFFFF : 0x0FFFFF;
        core_.code_moved();
    }
    [[nodiscard]] bool a20() const { return core_.a20_mask != 0x0FFFFF; }

    // Clocks executed since the CPU was made.
    [[nodiscard]] std::int64_t clocks() const { return core_.executed(); }
    // The register file being run now, or null between runs.
    [[nodiscard]] Registers* running() const { return core_.r; }
    // Makes the run loop attend to the bus before the next instruction (something outside
    // the loop may have opened an interrupt request).
    void attend_soon() { core_.attend_now(); }

    // Called before each instruction with the registers and the instruction disassembled.
    using Tracer = std::function<void(const Registers&, const std::string&)>;
    void set_tracer(Tracer tracer) { tracer_ = std::move(tracer); }

    // The 286's machine status word and real-mode IDT, for tests and diagnostics.
    [[nodiscard]] std::uint16_t msw() const { return core_.msw; }
    [[nodiscard]] std::uint32_t idt_base() const { return core_.idt_base; }

  private:
    struct Run {
        Limits limits;
        std::uint64_t executed = 0;
        bool halted = false;
        bool limit_reached = false;
    };
    template <bool kCounted, bool kTraced>
    void loop(Run& run);
    // The bus's turn between two instructions: time, interrupts, HLT, the end of the run.
    // True when the run ends.
    bool attend(Run& run);
    void trace();

    Core core_;
    Tracer tracer_;
};

}  // namespace tsrdesk::cpu
