// Pieces the handler groups share: the eight ALU operations, and the handlers of ModRM
// instructions built from a form.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "cpu/clock_tables.h"
#include "cpu/core.h"

namespace tsrdesk::cpu {

// The handler of an opcode the processor does not have: interrupt 6 on the 286. (The 8086
// has no undefined one-byte opcode: its gaps alias others.)
void invalid_opcode(Core& c, Bytes);

enum AluOp : unsigned { Add, Or, Adc, Sbb, And, Sub, Xor, Cmp };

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
        case Add:
            return f.added<kWide>(dst, src, dst + src) & kMask<kWide>;
        case Or:
            return f.logic<kWide>(dst | src);
        case Adc:
            return f.added<kWide>(dst, src, dst + src + (f.cf() ? 1 : 0)) & kMask<kWide>;
        case Sbb:
            return f.subtracted<kWide>(dst, src, dst - src - (f.cf() ? 1 : 0)) & kMask<kWide>;
        case And:
            return f.logic<kWide>(dst & src);
        case Xor:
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
template <bool kIs286>
constexpr const FormClocks& group_clocks(Group g, unsigned reg) {
    return kClocks<kIs286>.group[static_cast<unsigned>(g)][reg & 7];
}

// The r/m operand of a ModRM instruction as its form's body sees it: a register, reached
// directly, or memory. A form is a struct with
//   kWide                     the operand width;
//   immediate(modrm)          the bytes of immediate after the operand;
//   run(c, imm, modrm, rm)    the body, given the bytes after the operand and the r/m operand;
//   kIs286                    the model: the 286, or the 8086 and 8088;
//   clocks()                  its FormClocks;
//   invalid_on_286(modrm)     a reg field the 286 has no instruction for (interrupt 6);
// and is instantiated for both operands, so that the register path of a handler is a short
// leaf and the memory path, with its address computation, lies out of line.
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
};
// Memory at physical address `a`. A word that lies in one piece is read and written directly;
// one that wraps (kSplit) goes through the checked accesses, byte by byte.
template <bool kWide, bool kSplit = false>
struct MemRm {
    Core& c;
    std::uint32_t a;
    std::uint16_t seg, off;
    [[nodiscard]] std::uint32_t get() const {
        if constexpr (!kWide) {
            return c.mem[a];
        } else if constexpr (kSplit) {
            return c.read16_at(seg, off, a);
        } else {
            c.spend(c.word_penalty);
            return Core::load16(c.mem + a);
        }
    }
    void put(std::uint32_t v) const {
        if constexpr (!kWide) {
            c.mem[a] = static_cast<std::uint8_t>(v);
        } else if constexpr (kSplit) {
            c.write16_at(seg, off, a, static_cast<std::uint16_t>(v));
        } else {
            c.spend(c.word_penalty);
            Core::store16(c.mem + a, static_cast<std::uint16_t>(v));
        }
    }
};

// The reg field's register of the operand width.
template <bool kWide>
inline auto& reg_of(Core& c, std::uint8_t modrm) {
    if constexpr (kWide)
        return c.reg16((modrm >> 3) & 7);
    else
        return c.reg8((modrm >> 3) & 7);
}

// The memory path of a form's handler, for an operand that wraps or not.
template <typename Form, bool kSplit>
void run_memory_form_with(Core& c, Bytes b, const Operand& o, std::uint32_t a) {
    const Bytes m = b >> 8;
    const std::uint8_t modrm = byte_of(m, 0);
    c.advance(1u + o.length + Form::immediate(modrm));
    Form::run(c, m >> (8 * o.length), modrm, MemRm<Form::kWide, kSplit>{c, a, o.seg, o.off});
    c.spend(Form::clocks().mem + o.ea);
}
template <typename Form>
[[gnu::noinline, gnu::cold]] void run_split_memory_form(Core& c, Bytes b) {
    const Operand o = c.address<Form::kIs286>(b >> 8);
    run_memory_form_with<Form, true>(c, b, o, c.phys(o.seg, o.off));
}
template <typename Form>
[[gnu::noinline]] void run_memory_form(Core& c, Bytes b) {
    const Operand o = c.address<Form::kIs286>(b >> 8);
    const std::uint32_t a = c.phys(o.seg, o.off);
    if constexpr (Form::kWide) {
        if (o.off == 0xFFFF || a == 0xFFFFF) [[unlikely]]
            return run_split_memory_form<Form>(c, b);
    }
    run_memory_form_with<Form, false>(c, b, o, a);
}

// The handler of a ModRM instruction of `Form`.
template <typename Form>
void rm_handler(Core& c, Bytes b) {
    const std::uint8_t modrm = byte_of(b, 1);
    if constexpr (Form::kIs286) {
        if (Form::invalid_on_286(modrm)) [[unlikely]]
            return invalid_opcode(c, b);
    }
    if (modrm < 0xC0) return run_memory_form<Form>(c, b);
    c.advance(2u + Form::immediate(modrm));
    Form::run(c, b >> 16, modrm, RegRm<Form::kWide>{c, modrm & 7u});
    c.spend(Form::clocks().reg);
}

// A group opcode whose reg field picks the operation: each field its own form's handler,
// `Forms::Form<reg>`, reached through a table of eight.
template <typename Forms, unsigned... kRegs>
constexpr std::array<Handler, 8> handlers_by_reg(std::integer_sequence<unsigned, kRegs...>) {
    return {rm_handler<typename Forms::template Form<kRegs>>...};
}
template <typename Forms>
void group_handler(Core& c, Bytes b) {
    static constexpr std::array<Handler, 8> kByReg =
        handlers_by_reg<Forms>(std::make_integer_sequence<unsigned, 8>{});
    kByReg[(byte_of(b, 1) >> 3) & 7](c, b);
}

// What most forms are: without an immediate or with one of fixed size, defined for every reg
// field.
template <unsigned kBytes = 0>
struct Immediate {
    static constexpr unsigned immediate(std::uint8_t) { return kBytes; }
    static constexpr bool invalid_on_286(std::uint8_t) { return false; }
};
using NoImmediate = Immediate<0>;

// The model and the clocks of a plain opcode's form, and of a group opcode's by its reg field.
template <bool kModel286, std::uint8_t kOp>
struct OpcodeClocks {
    static constexpr bool kIs286 = kModel286;
    static constexpr const FormClocks& clocks() { return kClocks<kModel286>.op[kOp]; }
};
template <bool kModel286, Group kGroup, unsigned kReg>
struct GroupClocks {
    static constexpr bool kIs286 = kModel286;
    static constexpr const FormClocks& clocks() { return group_clocks<kModel286>(kGroup, kReg); }
};

}  // namespace tsrdesk::cpu
