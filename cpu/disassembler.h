// Instructions as text, in Intel syntax as the processor manuals write them: "add cl, ah",
// "mov word [ds:bx+si+4h], ax", "jmp 0100h". Driven by the executor's opcode table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cpu/address.h"
#include "cpu/model.h"

namespace tsrdesk::cpu {

struct Disassembly {
    std::string text;
    unsigned length = 0;  // bytes, prefixes included
};

// The instruction whose bytes `byte_at(0)`, `byte_at(1)`, ... gives, located at offset `ip`
// (for jump targets).
[[nodiscard]] Disassembly disassemble(Model model,
                                      const std::function<std::uint8_t(unsigned)>& byte_at,
                                      std::uint16_t ip);

// "0F FF": the instruction's bytes in hexadecimal.
[[nodiscard]] std::string instruction_bytes(const std::function<std::uint8_t(unsigned)>& byte_at,
                                            unsigned length);

}  // namespace tsrdesk::cpu
