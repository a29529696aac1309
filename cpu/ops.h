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
    return c.clocks.group[static_cast<unsigned>(g)][reg & 7];
}

}  // namespace tsrdesk::cpu

namespace tsrdesk::cpu {

// The r/m operand of a ModRM instruction as its form's body sees it: a register, reached
// directly, or memory. A form (a struct with kWide and a template `run(c, op, modrm, rm)`) is
// instantiated for both, so that the register path of a handler is a short leaf and the memory
// path, with its address computation, lies out of line.
template <bool kWide>
struct RegRm {
    Core& c;
    unsigned n;
    [[nodiscard]] std::uint32_t get() const { return kWide ? c.reg16(n) : c.reg8(n); }
    void put(std::uint32_t v) const {
        if constexpr (kWide)
            c.reg16(n) = static_cast<std::uint16_t>(v);
        else
            c.reg8(n) = static_cast<std::uint8_t>(v);
    }
    static constexpr bool kMemory = false;
};
template <bool kWide>
struct MemRm {
    Core& c;
    std::uint16_t seg, off;
    [[nodiscard]] std::uint32_t get() const {
        return kWide ? c.read16(seg, off) : c.read8(seg, off);
    }
    void put(std::uint32_t v) const {
        if constexpr (kWide)
            c.write16(seg, off, static_cast<std::uint16_t>(v));
        else
            c.write8(seg, off, static_cast<std::uint8_t>(v));
    }
    static constexpr bool kMemory = true;
};

// The reg field's register of the operand width.
template <bool kWide>
inline auto& reg_of(Core& c, std::uint8_t modrm) {
    if constexpr (kWide)
        return c.reg16((modrm >> 3) & 7);
    else
        return c.reg8((modrm >> 3) & 7);
}

template <typename Form>
[[gnu::noinline]] void run_memory_form(Core& c, std::uint8_t op, std::uint8_t modrm) {
    const Operand o = c.decode(modrm);
    Form::run(c, op, modrm, MemRm<Form::kWide>{c, o.seg, o.off});
    c.cycles += Form::clocks(c, op, modrm).mem + c.ea_clocks;
}

// The handler of a ModRM instruction of `Form`, its ModRM byte fetched (by a group's handler,
// which dispatches on the reg field) or not.
using ModRmHandler = void (*)(Core&, std::uint8_t op, std::uint8_t modrm);
template <typename Form>
void rm_handler_with(Core& c, std::uint8_t op, std::uint8_t modrm) {
    if (modrm < 0xC0) return run_memory_form<Form>(c, op, modrm);
    Form::run(c, op, modrm, RegRm<Form::kWide>{c, modrm & 7u});
    c.cycles += Form::clocks(c, op, modrm).reg;
}
template <typename Form>
void rm_handler(Core& c, std::uint8_t op) {
    rm_handler_with<Form>(c, op, c.fetch8());
}

// The clocks of a plain opcode's form, and of a group opcode's by its reg field.
struct OpcodeClocks {
    static const FormClocks& clocks(const Core& c, std::uint8_t op, std::uint8_t) {
        return c.clocks.op[op];
    }
};
template <Group kGroup>
struct GroupClocks {
    static const FormClocks& clocks(const Core& c, std::uint8_t, std::uint8_t modrm) {
        return c.clocks.group[static_cast<unsigned>(kGroup)][(modrm >> 3) & 7];
    }
};

}  // namespace tsrdesk::cpu
