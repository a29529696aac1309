// Pieces the handler groups share: the eight ALU operations, and the handlers of ModRM
// instructions built from a form.
#pragma once

#include <cstdint>

#include "cpu/core.h"

namespace tsrdesk::cpu {

enum AluOp : unsigned { kAdd, kOr, kAdc, kSbb, kAnd, kSub, kXor, kCmp };

template <bool kWide>
inline constexpr std::uint32_t kSign = kWide ? 0x8000 : 0x80;
template <bool kWide>
inline constexpr std::uint32_t kMask = kWide ? 0xFFFF : 0xFF;

// dst op src (both zero-extended), the flags left lazy; the result masked to the operand width.
template <bool kWide>
[[gnu::always_inline]] inline std::uint32_t alu(Core& c, unsigned op, std::uint32_t dst,
                                                std::uint32_t src) {
    LazyFlags& f = c.lf;
    switch (op) {
        case kAdd:
            return f.added<kWide>(dst, src, dst + src) & kMask<kWide>;
        case kOr:
            return f.logic<kWide>(dst | src);
        case kAdc:
            return f.added<kWide>(dst, src, dst + src + (f.carry ? 1 : 0)) & kMask<kWide>;
        case kSbb:
            return f.subtracted<kWide>(dst, src, dst - src - (f.carry ? 1 : 0)) & kMask<kWide>;
        case kAnd:
            return f.logic<kWide>(dst & src);
        case kXor:
            return f.logic<kWide>(dst ^ src);
        default:  // SUB, CMP
            return f.subtracted<kWide>(dst, src, dst - src) & kMask<kWide>;
    }
}

// INC and DEC keep CF.
template <bool kWide>
inline std::uint32_t inc_dec(Core& c, std::uint32_t v, bool dec) {
    return (dec ? c.lf.decremented<kWide>(v) : c.lf.incremented<kWide>(v)) & kMask<kWide>;
}

inline std::uint16_t sign_extend8(std::uint8_t v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(v)));
}

// The clocks of a group opcode's form, by its reg field.
inline const FormClocks& group_clocks(const Core& c, Group g, unsigned reg) {
    return c.clocks.group[static_cast<unsigned>(g)][reg & 7];
}

// The r/m operand of a ModRM instruction as its form's body sees it: a register, reached
// directly, or memory. A form (a struct with kWide, the bytes of immediate after the operand
// `immediate(modrm)`, and a template `run(c, imm, modrm, rm)` given the bytes after the
// operand) is instantiated for both, so that the register path of a handler is a short leaf
// and the memory path, with its address computation, lies out of line.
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
    std::uint32_t a;  // the physical address
    [[nodiscard]] std::uint32_t get() const {
        if constexpr (kWide)
            return c.read16_at(seg, off, a);
        else
            return c.mem[a];
    }
    void put(std::uint32_t v) const {
        if constexpr (kWide)
            c.write16_at(seg, off, a, static_cast<std::uint16_t>(v));
        else
            c.mem[a] = static_cast<std::uint8_t>(v);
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
[[gnu::noinline]] void run_memory_form(Core& c, Bytes b) {
    const Bytes m = b >> 8;
    const std::uint8_t modrm = byte_of(m, 0);
    const Operand o = c.address(m);
    c.advance(1u + o.length + Form::immediate(modrm));
    Form::run(c, m >> (8 * o.length), modrm,
              MemRm<Form::kWide>{c, o.seg, o.off, c.phys(o.seg, o.off)});
    c.cycles += Form::clocks(c, byte_of(b, 0), modrm).mem + o.ea;
}

// The handler of a ModRM instruction of `Form`.
template <typename Form>
void rm_handler(Core& c, Bytes b) {
    const std::uint8_t modrm = byte_of(b, 1);
    if (modrm < 0xC0) return run_memory_form<Form>(c, b);
    c.advance(2u + Form::immediate(modrm));
    Form::run(c, b >> 16, modrm, RegRm<Form::kWide>{c, modrm & 7u});
    c.cycles += Form::clocks(c, byte_of(b, 0), modrm).reg;
}

// Forms without an immediate, and with one of the operand's width.
struct NoImmediate {
    static constexpr unsigned immediate(std::uint8_t) { return 0; }
};
template <unsigned kBytes>
struct Immediate {
    static constexpr unsigned immediate(std::uint8_t) { return kBytes; }
};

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
