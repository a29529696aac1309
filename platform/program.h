// A program that DOS loads into memory and starts: the resident services and applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registers.h"

namespace tsrdesk::platform {

class Machine;

class Program {
  public:
    virtual ~Program() = default;

    // Up to eight characters; DOS writes it into the program's memory block header.
    [[nodiscard]] virtual std::string name() const = 0;
    // The bytes DOS copies to PSP:0100h.
    [[nodiscard]] virtual std::vector<std::uint8_t> image() const = 0;
    // The entry point at PSP:0100h, entered as DOS enters a program: CS = DS = ES = SS = the
    // PSP segment, SP = FFFEh. It ends with INT 21h function 31h (stay resident) or 4Ch, or
    // by returning, which terminates with exit code 0.
    virtual void start(Machine& machine, Registers& regs) = 0;
};

// How a program's run ended.
struct ProgramResult {
    std::uint16_t psp = 0;
    std::uint8_t exit_code = 0;
    bool resident = false;
    std::uint16_t paragraphs_kept = 0;  // counted from the PSP, when resident
};

}  // namespace tsrdesk::platform
