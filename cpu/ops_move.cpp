// Data moves: MOV in all its forms, LEA, LDS/LES, XCHG, the stack (PUSH, POP, PUSHA, POPA,
// PUSHF, POPF), LAHF/SAHF, XLAT, and IN/OUT.
#include <cstdint>
#include <type_traits>

#include "cpu/opcode_table.h"
#include "cpu/ops.h"

namespace tsrdesk::cpu {

namespace {

// MOV r/m, reg (kToRm) or MOV reg, r/m.
template <bool kIs286, bool kWideForm, bool kToRm>
struct MovForm : OpcodeClocks<kIs286, 0x88 + (kToRm ? 0 : 2) + (kWideForm ? 1 : 0)>, NoImmediate {
    // The base takes an opcode built from the two flags: 88h, plus 2 for a load into the register,
    // plus 1 for the word form, so a word load is 8Bh.
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, Bytes, std::uint8_t modrm, const Rm& rm) {
        auto& reg = reg_of<kWide>(c, modrm);
        if constexpr (kToRm)
            rm.put(reg);
        else
            reg = static_cast<std::remove_reference_t<decltype(reg)>>(rm.get());
    }
};
template <bool kIs286>
constexpr Handler kMovEbGb = rm_handler<MovForm<kIs286, false, true>>;
template <bool kIs286>
constexpr Handler kMovEvGv = rm_handler<MovForm<kIs286, true, true>>;
template <bool kIs286>
constexpr Handler kMovGbEb = rm_handler<MovForm<kIs286, false, false>>;
template <bool kIs286>
constexpr Handler kMovGvEv = rm_handler<MovForm<kIs286, true, false>>;

// 8C: MOV r/m, sreg. The 8086 decodes only two bits of the segment field; the 286 has four
// segment registers and raises interrupt 6 for the others.
template <bool kIs286>
void mov_ew_sw(Core& c, Bytes b) {
    const unsigned n = (byte_of(b, 1) >> 3) & 7;
    if (kIs286 && n > 3) return invalid_opcode(c, b);
    const Operand o = c.decode<kIs286>(b >> 8);
    c.advance(1u + o.length);
    c.put16(o, c.sreg(n));
    c.charge(kClocks<kIs286>.op[0x8C], o);
}
// 8E: MOV sreg, r/m. A new SS holds off interrupts for one instruction, so that SP can follow.
template <bool kIs286>
void mov_sw_ew(Core& c, Bytes b) {
    const unsigned n = (byte_of(b, 1) >> 3) & 7;
    // CS is refused on the 286 as well as fields 4 to 7. On the 8086 every field goes on to
    // set_sreg(), and a new CS changes where the next instruction is fetched from.
    if (kIs286 && (n > 3 || n == kCS)) return invalid_opcode(c, b);
    const Operand o = c.decode<kIs286>(b >> 8);
    c.advance(1u + o.length);
    c.set_sreg(n, c.get16(o));
    c.charge(kClocks<kIs286>.op[0x8E], o);
    // The mask matters on the 8086, where field 6 also names SS: 6 & 3 is 2. attend_now() has the
    // run loop take note of the shadow at once.
    if ((n & 3) == kSS) {
        c.shadow = true;
        c.attend_now();
    }
}

// LEA, LES and LDS with a register operand have no address to load: the 286 raises interrupt
// 6; the 8086 leaves the register alone. True when the instruction is over.
template <bool kIs286, std::uint8_t kOp>
bool without_memory_operand(Core& c, Bytes b) {
    if ((byte_of(b, 1) >> 6) != 3) return false;
    // Two bytes are the whole instruction, as a register operand has no displacement. The charge
    // further down is for the 8086, which carries on after invalid_opcode() with nothing loaded.
    c.advance(2);
    invalid_opcode(c, b);
    c.charge(kClocks<kIs286>.op[kOp]);
    return true;
}

template <bool kIs286>
void lea(Core& c, Bytes b) {
    if (without_memory_operand<kIs286, 0x8D>(c, b)) return;
    const Operand o = c.address<kIs286>(b >> 8);
    c.advance(1u + o.length);
    // LEA stores the offset and reads no memory at it, so the segment in o, and with it an
    // override prefix, has no effect on the result.
    c.reg16((byte_of(b, 1) >> 3) & 7) = o.off;
    c.charge(kClocks<kIs286>.op[0x8D], o);
}

// C4/C5: LES/LDS reg, m16:16.
template <bool kIs286, std::uint8_t kOp>
void load_far(Core& c, Bytes b) {
    if (without_memory_operand<kIs286, kOp>(c, b)) return;
    const Operand o = c.address<kIs286>(b >> 8);
    c.advance(1u + o.length);
    // Both words are read before a register is written, so if the second read raises an exception
    // the register and segment still hold their old values. The second address wraps at 16 bits.
    const std::uint16_t offset = c.read16(o.seg, o.off);
    const std::uint16_t segment = c.read16(o.seg, static_cast<std::uint16_t>(o.off + 2));
    c.reg16((byte_of(b, 1) >> 3) & 7) = offset;
    if constexpr (kOp == 0xC4)
        c.r->es = segment;
    else
        c.r->ds = segment;
    c.charge(kClocks<kIs286>.op[kOp], o);
}

template <bool kIs286>
void mov_al_moffs(Core& c, Bytes b) {
    // Opcode and a 16-bit offset make three bytes; there is no modrm byte. data_seg() supplies the
    // segment, so an override prefix applies to these four forms.
    c.advance(3);
    c.r->set_al(c.read8(c.data_seg(), word_of(b, 1)));
    c.charge(kClocks<kIs286>.op[0xA0]);
}
template <bool kIs286>
void mov_ax_moffs(Core& c, Bytes b) {
    c.advance(3);
    c.r->ax = c.read16(c.data_seg(), word_of(b, 1));
    c.charge(kClocks<kIs286>.op[0xA1]);
}
template <bool kIs286>
void mov_moffs_al(Core& c, Bytes b) {
    c.advance(3);
    c.write8(c.data_seg(), word_of(b, 1), c.r->al());
    c.charge(kClocks<kIs286>.op[0xA2]);
}
template <bool kIs286>
void mov_moffs_ax(Core& c, Bytes b) {
    c.advance(3);
    c.write16(c.data_seg(), word_of(b, 1), c.r->ax);
    c.charge(kClocks<kIs286>.op[0xA3]);
}

template <bool kIs286, std::uint8_t kOp>
void mov_reg8_imm(Core& c, Bytes b) {
    c.advance(2);
    // The low three bits of the opcode name the register: B4h gives 4, which is AH among the byte
    // registers, while BCh in the word form below gives 4 as SP.
    c.reg8(kOp & 7) = byte_of(b, 1);
    c.charge(kClocks<kIs286>.op[kOp]);
}
template <bool kIs286, std::uint8_t kOp>
void mov_reg16_imm(Core& c, Bytes b) {
    c.advance(3);
    c.reg16(kOp & 7) = word_of(b, 1);
    c.charge(kClocks<kIs286>.op[kOp]);
}

// C6/C7: MOV r/m, immediate. The 286 raises interrupt 6 for a reg field other than 0; the
// 8086 ignores the field.
template <bool kIs286, bool kWideForm>
struct MovImmForm : OpcodeClocks<kIs286, kWideForm ? 0xC7 : 0xC6> {
    static constexpr bool kWide = kWideForm;
    static constexpr unsigned immediate(std::uint8_t) { return kWide ? 2 : 1; }
    static constexpr bool invalid_on_286(std::uint8_t modrm) { return ((modrm >> 3) & 7) != 0; }
    template <typename Rm>
    static void run(Core&, Bytes imm, std::uint8_t, const Rm& rm) {
        rm.put(kWide ? word_of(imm, 0) : byte_of(imm, 0));
    }
};
template <bool kIs286>
constexpr Handler kMovEbIb = rm_handler<MovImmForm<kIs286, false>>;
template <bool kIs286>
constexpr Handler kMovEvIv = rm_handler<MovImmForm<kIs286, true>>;

template <bool kIs286, bool kWideForm>
struct XchgForm : OpcodeClocks<kIs286, kWideForm ? 0x87 : 0x86>, NoImmediate {
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, Bytes, std::uint8_t modrm, const Rm& rm) {
        auto& reg = reg_of<kWide>(c, modrm);
        // The old operand has to be held in v, because the put overwrites it with the register.
        // With the register at 1 and the operand at 2, v is 2, the operand becomes 1 and the
        // register, written last, becomes 2.
        const std::uint32_t v = rm.get();
        rm.put(reg);
        reg = static_cast<std::remove_reference_t<decltype(reg)>>(v);
    }
};
template <bool kIs286>
constexpr Handler kXchgEbGb = rm_handler<XchgForm<kIs286, false>>;
template <bool kIs286>
constexpr Handler kXchgEvGv = rm_handler<XchgForm<kIs286, true>>;
template <bool kIs286, std::uint8_t kOp>
void xchg_ax(Core& c, Bytes) {
    c.advance(1);
    // For 90h the register is AX itself, so the swap changes nothing and the opcode serves as NOP.
    std::uint16_t& reg = c.reg16(kOp & 7);
    const std::uint16_t v = reg;
    reg = c.r->ax;
    c.r->ax = v;
    c.charge(kClocks<kIs286>.op[kOp]);
}

// --- the stack ----------------------------------------------------------------------------------

template <bool kIs286, std::uint8_t kOp>
void push_reg(Core& c, Bytes) {
    c.advance(1);
    // The 286 pushes SP as it was before the push; the 8086 pushes the decremented value.
    constexpr unsigned kReg = kOp & 7;
    const std::uint16_t v =
        (kReg == 4 && !kIs286) ? static_cast<std::uint16_t>(c.r->sp - 2) : c.reg16(kReg);
    c.push16(v);
    c.charge(kClocks<kIs286>.op[kOp]);
}
template <bool kIs286, std::uint8_t kOp>
void pop_reg(Core& c, Bytes) {
    c.advance(1);
    // Popping into v first matters for POP SP (5Ch): pop16() has already moved SP by the time the
    // register is written, so SP ends as the popped word and not that word plus 2.
    const std::uint16_t v = c.pop16();
    c.reg16(kOp & 7) = v;
    c.charge(kClocks<kIs286>.op[kOp]);
}
template <bool kIs286, std::uint8_t kOp>
void push_seg(Core& c, Bytes) {
    c.advance(1);
    // Bits 3 and 4 of the opcode are the segment number: 0Eh gives 1, CS, and 1Eh gives 3, DS.
    // pop_seg() uses the same two bits.
    c.push16(c.sreg((kOp >> 3) & 3));
    c.charge(kClocks<kIs286>.op[kOp]);
}
template <bool kIs286, std::uint8_t kOp>
void pop_seg(Core& c, Bytes) {
    c.advance(1);
    constexpr unsigned kSeg = (kOp >> 3) & 3;
    c.set_sreg(kSeg, c.pop16());
    c.charge(kClocks<kIs286>.op[kOp]);
    // POP SS needs the same one-instruction shadow as MOV SS, so that no interrupt uses the new SS
    // with the old SP.
    if (kSeg == kSS) {
        c.shadow = true;
        c.attend_now();
    }
}
// 8F: POP r/m. The operand's address is computed after SP has moved.
template <bool kIs286>
void pop_ev(Core& c, Bytes b) {
    if (kIs286 && ((byte_of(b, 1) >> 3) & 7) != 0) return invalid_opcode(c, b);
    const Operand o = c.decode<kIs286>(b >> 8);
    c.advance(1u + o.length);
    // The operand was decoded before this pop, but no 16-bit addressing form uses SP, so the
    // address is the same either way. Storing after the pop lets POP SP through this form end with
    // the popped word.
    const std::uint16_t v = c.pop16();
    c.put16(o, v);
    c.charge(kClocks<kIs286>.op[0x8F], o);
}

template <bool kIs286>
void pusha(Core& c, Bytes) {
    c.advance(1);
    // SP is captured before the first push, since the fifth slot must hold its value on entry.
    // Eight words go down, so SP 0100h ends at 00F0h with AX at 00FEh and DI at 00F0h.
    const std::uint16_t sp = c.r->sp;
    c.push16(c.r->ax);
    c.push16(c.r->cx);
    c.push16(c.r->dx);
    c.push16(c.r->bx);
    c.push16(sp);
    c.push16(c.r->bp);
    c.push16(c.r->si);
    c.push16(c.r->di);
    c.charge(kClocks<kIs286>.op[0x60]);
}
template <bool kIs286>
void popa(Core& c, Bytes) {
    c.advance(1);
    c.r->di = c.pop16();
    c.r->si = c.pop16();
    c.r->bp = c.pop16();
    c.r->sp = static_cast<std::uint16_t>(c.r->sp + 2);  // the saved SP is skipped
    c.r->bx = c.pop16();
    c.r->dx = c.pop16();
    c.r->cx = c.pop16();
    c.r->ax = c.pop16();
    c.charge(kClocks<kIs286>.op[0x61]);
}
template <bool kIs286>
void push_iv(Core& c, Bytes b) {
    c.advance(3);
    c.push16(word_of(b, 1));
    c.charge(kClocks<kIs286>.op[0x68]);
}
template <bool kIs286>
void push_ib(Core& c, Bytes b) {
    c.advance(2);
    // The byte widens with its sign: 80h is pushed as FF80h and 7Fh as 007Fh.
    c.push16(sign_extend8(byte_of(b, 1)));
    c.charge(kClocks<kIs286>.op[0x6A]);
}

template <bool kIs286>
void pushf(Core& c, Bytes) {
    c.advance(1);
    c.push16(c.flags_image());
    c.charge(kClocks<kIs286>.op[0x9C]);
}
template <bool kIs286>
void popf(Core& c, Bytes) {
    c.advance(1);
    c.load_flags(c.pop16());
    c.charge(kClocks<kIs286>.op[0x9D]);
}
template <bool kIs286>
void sahf(Core& c, Bytes) {
    c.advance(1);
    constexpr std::uint16_t kLowFlags = kSF | kZF | kAF | kPF | kCF;
    // AH replaces the five low flags and the rest of the word is kept, so OF survives. The mask
    // drops the other bits of AH: from FFh it takes D5h.
    c.lf.load(static_cast<std::uint16_t>((c.lf.word() & ~kLowFlags) | (c.r->ah() & kLowFlags)));
    c.charge(kClocks<kIs286>.op[0x9E]);
}
template <bool kIs286>
void lahf(Core& c, Bytes) {
    c.advance(1);
    c.r->set_ah(static_cast<std::uint8_t>(c.flags_image()));
    c.charge(kClocks<kIs286>.op[0x9F]);
}

template <bool kIs286>
void xlat(Core& c, Bytes) {
    c.advance(1);
    // AL is an unsigned index and the sum wraps at 16 bits: BX FFF0h with AL 20h reads offset
    // 0010h.
    c.r->set_al(c.read8(c.data_seg(), static_cast<std::uint16_t>(c.r->bx + c.r->al())));
    c.charge(kClocks<kIs286>.op[0xD7]);
}

// --- ports: each access may change what falls due, so the run loop looks at once ---------------

std::uint16_t in16(Core& c, std::uint16_t port) {
    // The low port is read in a statement of its own to fix the order of the two accesses, which
    // C++ would leave open between the operands of one expression; a port read can have side
    // effects. The high port wraps from FFFFh to 0.
    const std::uint8_t low = c.bus->in8(port);
    return static_cast<std::uint16_t>(low |
                                      (c.bus->in8(static_cast<std::uint16_t>(port + 1)) << 8));
}
void out16(Core& c, std::uint16_t port, std::uint16_t v) {
    // Low byte first, to match in16(): 1234h to port 60h sends 34h to 60h and 12h to 61h.
    c.bus->out8(port, static_cast<std::uint8_t>(v));
    c.bus->out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(v >> 8));
}
// E4-E7 and EC-EF: IN or OUT (bit 1) of AL or AX (bit 0), at the port the next byte gives or
// at DX (bit 3).
template <bool kIs286, std::uint8_t kOp>
void port_io(Core& c, Bytes b) {
    // E5h has bit 0 set and bits 1 and 3 clear: IN AX from an immediate port. EFh has all three
    // set: OUT to DX from AX. As constants they select one branch at compile time.
    constexpr bool kAtDx = (kOp & 8) != 0, kOut = (kOp & 2) != 0, kWord = (kOp & 1) != 0;
    c.advance(kAtDx ? 1 : 2);
    const std::uint16_t port = kAtDx ? c.r->dx : byte_of(b, 1);
    c.charge(kClocks<kIs286>.op[kOp]);
    if constexpr (kOut && kWord)
        out16(c, port, c.r->ax);
    else if constexpr (kOut)
        c.bus->out8(port, c.r->al());
    else if constexpr (kWord)
        c.r->ax = in16(c, port);
    else
        c.r->set_al(c.bus->in8(port));
    c.attend_now();
}

constexpr const char* kPop[8] = {"pop", "pop", "pop", "pop", "pop", "pop", "pop", "pop"};
// Null names mark the reg fields that pop_ev() refuses on the 286; the 8086 ignores the field, so
// its table has the name in all eight.
constexpr const char* kPop286[8] = {"pop",   nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr};
constexpr const char* kMov[8] = {"mov", "mov", "mov", "mov", "mov", "mov", "mov", "mov"};
constexpr const char* kMov286[8] = {"mov",   nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr};

template <bool kIs286>
void install_moves_of(OpcodeTable& t) {
    t.set(0x06, push_seg<kIs286, 0x06>, "push", Args::Seg);
    t.set(0x0E, push_seg<kIs286, 0x0E>, "push", Args::Seg);
    t.set(0x16, push_seg<kIs286, 0x16>, "push", Args::Seg);
    t.set(0x1E, push_seg<kIs286, 0x1E>, "push", Args::Seg);
    t.set(0x07, pop_seg<kIs286, 0x07>, "pop", Args::Seg);
    t.set(0x17, pop_seg<kIs286, 0x17>, "pop", Args::Seg);
    t.set(0x1F, pop_seg<kIs286, 0x1F>, "pop", Args::Seg);
    if constexpr (!kIs286) t.set(0x0F, pop_seg<kIs286, 0x0F>, "pop", Args::Seg);  // POP CS
    // The lambda's argument carries the opcode in its type, so decltype(op)::value is a constant
    // and each of 50h to 57h gets its own push_reg instantiation.
    set_each<0x50, 8>(
        t, [](auto op) { return push_reg<kIs286, decltype(op)::value>; }, "push", Args::Reg16);
    set_each<0x58, 8>(
        t, [](auto op) { return pop_reg<kIs286, decltype(op)::value>; }, "pop", Args::Reg16);
    // On the 8086 these four opcodes are among the 60h to 6Fh aliases of the conditional jumps,
    // which install_control_of() fills in.
    if constexpr (kIs286) {
        t.set(0x60, pusha<kIs286>, "pusha", Args::None);
        t.set(0x61, popa<kIs286>, "popa", Args::None);
        t.set(0x68, push_iv<kIs286>, "push", Args::PushIv);
        t.set(0x6A, push_ib<kIs286>, "push", Args::Ib);
    }
    t.set(0x86, kXchgEbGb<kIs286>, "xchg", Args::EbGb);
    t.set(0x87, kXchgEvGv<kIs286>, "xchg", Args::EvGv);
    t.set(0x88, kMovEbGb<kIs286>, "mov", Args::EbGb);
    t.set(0x89, kMovEvGv<kIs286>, "mov", Args::EvGv);
    t.set(0x8A, kMovGbEb<kIs286>, "mov", Args::GbEb);
    t.set(0x8B, kMovGvEv<kIs286>, "mov", Args::GvEv);
    t.set(0x8C, mov_ew_sw<kIs286>, "mov", Args::EwSw);
    t.set(0x8D, lea<kIs286>, "lea", Args::GvM);
    t.set(0x8E, mov_sw_ew<kIs286>, "mov", Args::SwEw);
    t.set_group(0x8F, pop_ev<kIs286>, kIs286 ? kPop286 : kPop, Args::Ev);
    t.set(0x90, xchg_ax<kIs286, 0x90>, "nop", Args::None);
    set_each<0x91, 7>(
        t, [](auto op) { return xchg_ax<kIs286, decltype(op)::value>; }, "xchg", Args::XchgAX);
    t.set(0x9C, pushf<kIs286>, "pushf", Args::None);
    t.set(0x9D, popf<kIs286>, "popf", Args::None);
    t.set(0x9E, sahf<kIs286>, "sahf", Args::None);
    t.set(0x9F, lahf<kIs286>, "lahf", Args::None);
    t.set(0xA0, mov_al_moffs<kIs286>, "mov", Args::ALMoffs);
    t.set(0xA1, mov_ax_moffs<kIs286>, "mov", Args::AXMoffs);
    t.set(0xA2, mov_moffs_al<kIs286>, "mov", Args::MoffsAL);
    t.set(0xA3, mov_moffs_ax<kIs286>, "mov", Args::MoffsAX);
    set_each<0xB0, 8>(
        t, [](auto op) { return mov_reg8_imm<kIs286, decltype(op)::value>; }, "mov", Args::RegIb);
    set_each<0xB8, 8>(
        t, [](auto op) { return mov_reg16_imm<kIs286, decltype(op)::value>; }, "mov", Args::RegIv);
    t.set(0xC4, load_far<kIs286, 0xC4>, "les", Args::GvMp);
    t.set(0xC5, load_far<kIs286, 0xC5>, "lds", Args::GvMp);
    t.set_group(0xC6, kMovEbIb<kIs286>, kIs286 ? kMov286 : kMov, Args::EbIb);
    t.set_group(0xC7, kMovEvIv<kIs286>, kIs286 ? kMov286 : kMov, Args::EvIv);
    t.set(0xD7, xlat<kIs286>, "xlat", Args::None);
    t.set(0xE4, port_io<kIs286, 0xE4>, "in", Args::ALPort);
    t.set(0xE5, port_io<kIs286, 0xE5>, "in", Args::AXPort);
    t.set(0xE6, port_io<kIs286, 0xE6>, "out", Args::PortAL);
    t.set(0xE7, port_io<kIs286, 0xE7>, "out", Args::PortAX);
    t.set(0xEC, port_io<kIs286, 0xEC>, "in", Args::ALDX);
    t.set(0xED, port_io<kIs286, 0xED>, "in", Args::AXDX);
    t.set(0xEE, port_io<kIs286, 0xEE>, "out", Args::DXAL);
    t.set(0xEF, port_io<kIs286, 0xEF>, "out", Args::DXAX);
}

}  // namespace

// Shared with the string instructions.
std::uint16_t port_in16(Core& c, std::uint16_t port) {
    // in16() is local to this file, so the string instructions reach it through here. Unlike
    // port_io(), neither wrapper calls attend_now(); that is left to the caller.
    return in16(c, port);
}
void port_out16(Core& c, std::uint16_t port, std::uint16_t v) {
    out16(c, port, v);
}

void install_moves(OpcodeTable& t, Model model) {
    // A model other than I80286 gets the 8086 handlers.
    if (model == Model::I80286)
        install_moves_of<true>(t);
    else
        install_moves_of<false>(t);
}

}  // namespace tsrdesk::cpu
