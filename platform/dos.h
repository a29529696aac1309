// The small DOS: INT 20h and 21h, the memory arena, the date, and the program loader.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/machine_fault.h"
#include "platform/memory_arena.h"
#include "platform/program.h"
#include "platform/registers.h"

namespace tsrdesk::platform {

class Machine;

class Dos {
  public:
    static constexpr std::uint16_t kInt20Entry = 0x0000;
    static constexpr std::uint16_t kInt21Entry = 0x0010;
    static constexpr std::uint16_t kIdleEntry = 0x0020;  // bare IRET for 22h-2Fh

    // Installs vectors 20h-2Fh and an empty arena; the date comes from the real-time clock.
    explicit Dos(Machine& machine);

    // INT 21h.
    void service(Registers& regs);

    // Loads the program into the largest free block behind a PSP, enters it at PSP:0100h and
    // returns once it terminates or stays resident.
    ProgramResult exec(std::unique_ptr<Program> program);

    // A block of memory for a caller outside the machine (owned by the system, 0008h); no
    // value when there is not enough.
    [[nodiscard]] std::optional<std::uint16_t> allocate(std::uint16_t paragraphs);
    [[nodiscard]] MemoryArena& arena() { return arena_; }
    // Frees the block and drops the routines that lived in it.
    MemoryArena::Error free_block(std::uint16_t segment);
    // Resizes the block; routines in memory given up are dropped.
    MemoryArena::Result resize_block(std::uint16_t segment, std::uint16_t paragraphs);

    // The date as DOS keeps it, advanced by a day whenever the BIOS reports midnight.
    [[nodiscard]] std::chrono::year_month_day date();
    [[nodiscard]] std::uint16_t current_psp() const {
        return psp_stack_.empty() ? 0 : psp_stack_.back();
    }

  private:
    struct ProgramExit : NonLocalExit {
        ProgramExit(std::uint16_t p, std::uint8_t c, bool r, std::uint16_t n)
            : psp(p), code(c), resident(r), paragraphs(n) {}
        std::uint16_t psp;
        std::uint8_t code;
        bool resident;
        std::uint16_t paragraphs;
    };

    void refresh_date();
    // Every block that the program at `psp` owns goes back to the arena.
    void free_program_blocks(std::uint16_t psp);
    void terminate(Registers& regs, std::uint8_t code, bool resident, std::uint16_t paragraphs);
    void print_character(Registers& regs, std::uint8_t ch);
    void get_time(Registers& regs);

    Machine& machine_;
    MemoryArena arena_;
    std::chrono::sys_days date_;
    std::vector<std::uint16_t> psp_stack_;
    std::vector<std::unique_ptr<Program>> programs_;
};

}  // namespace tsrdesk::platform
