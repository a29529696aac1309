// Pieces the handler groups share: the eight ALU operations, and fetching immediates.
#pragma once

#include <cstdint>

#include "cpu/core.h"

namespace tsrdesk::cpu {

enum AluOp : unsigned { kAdd, kOr, kAdc, kSbb, kAnd, kSub, kXor, kCmp };

template <bool kWide>
inline constexpr std::uint32_t kSign = kWide ? 0x8000 : 0x80;
template <bool kWide>
inline constexpr std::uint32_t kMask = kWide ? 0xFFFF : 0xFF;

// dst op src, the flags left lazy; the result masked to the operand width.
template <bool kWide>
inline std::uint32_t alu(Core& c, unsigned op, std::uint32_t dst, std::uint32_t src) {
    constexpr std::uint32_t sign = kSign<kWide>;
    std::uint32_t res;
    switch (op) {
        case kAdd:
            res = dst + src;
            c.set_lazy(FlagSource::Add, res, dst, src, sign);
            break;
        case kOr:
            res = dst | src;
            c.set_lazy(FlagSource::Logic, res, dst, src, sign);
            break;
        case kAdc:
            res = dst + src + (c.cf() ? 1 : 0);
            c.set_lazy(FlagSource::Add, res, dst, src, sign);
            break;
        case kSbb:
            res = dst - src - (c.cf() ? 1 : 0);
            c.set_lazy(FlagSource::Sub, res, dst, src, sign);
            break;
        case kAnd:
            res = dst & src;
            c.set_lazy(FlagSource::Logic, res, dst, src, sign);
            break;
        case kXor:
            res = dst ^ src;
            c.set_lazy(FlagSource::Logic, res, dst, src, sign);
            break;
        default:  // SUB, CMP
            res = dst - src;
            c.set_lazy(FlagSource::Sub, res, dst, src, sign);
            break;
    }
    return res & kMask<kWide>;
}

// INC and DEC keep CF: it is settled into the FLAGS word first.
template <bool kWide>
inline std::uint32_t inc_dec(Core& c, std::uint32_t v, bool dec) {
    c.set_flag(kCF, c.cf());
    const std::uint32_t res = dec ? v - 1 : v + 1;
    c.set_lazy(dec ? FlagSource::Dec : FlagSource::Inc, res, v, 1, kSign<kWide>);
    return res & kMask<kWide>;
}

inline std::uint16_t sign_extend8(std::uint8_t v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(v)));
}

// The clocks of a group opcode's form, by its reg field.
inline const FormClocks& group_clocks(const Core& c, Group g, unsigned reg) {
    return c.clk->group[static_cast<unsigned>(g)][reg & 7];
}

}  // namespace tsrdesk::cpu
