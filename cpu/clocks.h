// Clocks of each instruction form, from Intel's published tables for the 8086/8088 and the
// 80286, as data the executor looks up. Each handler charges its form once; what varies with
// the operands (a jump taken, a REP pass, a shift count, a multiply) is a named field.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/model.h"

namespace tsrdesk::cpu {

struct FormClocks {
    std::uint8_t reg = 2;  // register operand (or no ModRM operand)
    std::uint8_t mem = 2;  // memory operand, before the 8086's address computation
};

struct ClockTable {
    std::array<FormClocks, 256> op{};  // one-byte opcodes
    // Group opcodes by their reg field: 80-83, 8F, C0/C1, C6/C7, D0-D3, F6, F7, FE, FF.
    std::array<std::array<FormClocks, 8>, 16> group{};
    // The 8086's effective-address computation, by mod (0-2) and rm; the 286 adds 1 for a
    // base, an index and a displacement summed.
    std::array<std::array<std::uint8_t, 8>, 3> ea{};
    std::uint8_t segment_override_ea = 0;  // 8086: 2 more clocks with an override

    std::uint8_t jump_taken = 0;     // Jcc: added when the jump is taken
    std::uint8_t loop_taken = 0;     // LOOP, LOOPE, LOOPNE, JCXZ taken
    std::uint8_t rep_start = 0;      // REP string: once
    std::uint8_t shift_per_bit = 0;  // shift or rotate by CL or an immediate: each bit
    std::uint8_t int_taken = 0;      // INTO with OF set
    std::uint8_t enter_per_level = 0;
    // REP passes, by string instruction: MOVS, CMPS, SCAS, LODS, STOS, INS, OUTS.
    std::array<std::uint8_t, 7> rep_pass{};
    std::uint8_t interrupt = 0;  // entering a hardware interrupt or an exception
    // 0F xx system instructions of the 286, one figure each.
    std::uint8_t system = 0;
};

// Index of each group in ClockTable::group.
enum class Group : std::uint8_t {
    G80,
    G81,
    G82,
    G83,
    G8F,
    GC0,
    GC1,
    GC6,
    GC7,
    GD0,
    GD1,
    GD2,
    GD3,
    GF6,
    GF7,
    GFE_FF,
};

[[nodiscard]] const ClockTable& clock_table(Model model);

}  // namespace tsrdesk::cpu
