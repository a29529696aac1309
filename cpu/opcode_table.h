// The opcode table: for each first byte its handler, and what the disassembler prints of it.
// One table per processor model, filled by the handler groups, so that a trace line names
// exactly the instruction the executor runs.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "cpu/core.h"
#include "cpu/model.h"

namespace tsrdesk::cpu {

// How an instruction's operands are encoded and printed.
enum class Args : std::uint8_t {
    None,
    EbGb,
    EvGv,
    GbEb,
    GvEv,  // ModRM: r/m and reg
    ALIb,
    AXIv,    // accumulator and immediate
    Seg,     // a segment register in bits 3-4 of the opcode (PUSH ES)
    Reg16,   // a word register in bits 0-2 (INC AX, PUSH AX)
    XchgAX,  // XCHG AX, reg
    RegIb,
    RegIv,  // MOV reg, immediate (B0-BF)
    Rel8,
    Rel16,
    FarImm,  // jump targets
    EbIb,
    EvIv,
    EvIb,  // group 1 and MOV r/m, immediate
    Eb,
    Ev,  // one r/m operand (groups F6/F7 without immediate, FE, FF, 8F)
    Eb1,
    Ev1,
    EbCL,
    EvCL,  // shifts
    EwSw,
    SwEw,  // MOV to and from segment registers
    GvM,
    GvMp,  // LEA; LES, LDS, BOUND (a memory operand only)
    ALMoffs,
    AXMoffs,
    MoffsAL,
    MoffsAX,
    Ib,
    Iw,
    IwIb,    // INT n, PUSH imm8, RET n, ENTER
    PushIv,  // PUSH imm16
    GvEvIv,
    GvEvIb,  // IMUL three-operand
    ALPort,
    AXPort,
    PortAL,
    PortAX,
    ALDX,
    AXDX,
    DXAL,
    DXAX,
    StringB,
    StringW,  // MOVSB and the rest: prefixes printed before
    Prefix,
    Esc,      // ESC: a coprocessor instruction, ModRM operand
    TwoByte,  // 0F xx on the 286
};

struct OpcodeInfo {
    const char* name = nullptr;  // null: a group, named by its reg field; or undefined
    Args args = Args::None;
    const char* const* group = nullptr;  // eight names by reg field (null entries: undefined)
};

struct OpcodeTable {
    std::array<Handler, 256> handler{};
    std::array<OpcodeInfo, 256> info{};

    void set(std::uint8_t op, Handler h, const char* name, Args args) {
        handler[op] = h;
        info[op] = OpcodeInfo{name, args, nullptr};
    }
    void set_group(std::uint8_t op, Handler h, const char* const* names, Args args) {
        handler[op] = h;
        info[op] = OpcodeInfo{nullptr, args, names};
    }
};

// Opcodes kFirst to kFirst + kCount - 1, each with the handler `make` gives for it as a
// std::integral_constant, so that a handler may take its opcode as a template argument.
template <unsigned kFirst, unsigned kCount, typename Make>
void set_each(OpcodeTable& t, Make make, const char* name, Args args) {
    [&]<unsigned... kI>(std::integer_sequence<unsigned, kI...>) {
        (t.set(static_cast<std::uint8_t>(kFirst + kI),
               make(std::integral_constant<std::uint8_t, kFirst + kI>{}), name, args),
         ...);
    }
    (std::make_integer_sequence<unsigned, kCount>{});
}

[[nodiscard]] const OpcodeTable& opcode_table(Model model);

// The handler groups fill their opcodes; opcode_table() calls them in this order.
void install_alu(OpcodeTable& t, Model model);
void install_moves(OpcodeTable& t, Model model);
void install_control(OpcodeTable& t, Model model);
void install_strings(OpcodeTable& t, Model model);
void install_system(OpcodeTable& t, Model model);

}  // namespace tsrdesk::cpu
