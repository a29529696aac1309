// Data moves: MOV in all its forms, LEA, LDS/LES, XCHG, the stack (PUSH, POP, PUSHA, POPA,
// PUSHF, POPF), LAHF/SAHF, XLAT, and IN/OUT.
#include <cstdint>
#include <type_traits>

#include "cpu/opcode_table.h"
#include "cpu/ops.h"

namespace tsrdesk::cpu {

namespace {

// MOV r/m, reg (kToRm) or MOV reg, r/m.
template <bool kWideForm, bool kToRm>
struct MovForm : OpcodeClocks {
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, std::uint8_t, std::uint8_t modrm, const Rm& rm) {
        auto& reg = reg_of<kWide>(c, modrm);
        if constexpr (kToRm)
            rm.put(reg);
        else
            reg = static_cast<std::remove_reference_t<decltype(reg)>>(rm.get());
    }
};
constexpr Handler mov_eb_gb = rm_handler<MovForm<false, true>>;
constexpr Handler mov_ev_gv = rm_handler<MovForm<true, true>>;
constexpr Handler mov_gb_eb = rm_handler<MovForm<false, false>>;
constexpr Handler mov_gv_ev = rm_handler<MovForm<true, false>>;

// 8C: MOV r/m, sreg. The 8086 decodes only two bits of the segment field; the 286 has four
// segment registers and raises interrupt 6 for the others.
void mov_ew_sw(Core& c, std::uint8_t op) {
    const std::uint8_t modrm = c.fetch8();
    const unsigned n = (modrm >> 3) & 7;
    if (c.is286 && n > 3) return invalid_opcode(c, op);
    const Operand o = c.decode(modrm);
    c.put16(o, c.sreg(n));
    c.charge(c.clocks.op[op], o);
}
// 8E: MOV sreg, r/m. A new SS holds off interrupts for one instruction, so that SP can follow.
void mov_sw_ew(Core& c, std::uint8_t op) {
    const std::uint8_t modrm = c.fetch8();
    const unsigned n = (modrm >> 3) & 7;
    if (c.is286 && (n > 3 || n == kCS)) return invalid_opcode(c, op);
    const Operand o = c.decode(modrm);
    c.sreg(n) = c.get16(o);
    c.charge(c.clocks.op[op], o);
    if ((n & 3) == kSS) {
        c.shadow = true;
        c.stop_at = kAttendNow;
    }
}

// LEA, LES and LDS with a register operand have no address to load: the 286 raises interrupt
// 6; the 8086 leaves the register alone. True when the instruction is over.
bool without_memory_operand(Core& c, std::uint8_t op, std::uint8_t modrm) {
    if ((modrm >> 6) != 3) return false;
    invalid_opcode(c, op);
    c.charge(c.clocks.op[op]);
    return true;
}

void lea(Core& c, std::uint8_t op) {
    const std::uint8_t modrm = c.fetch8();
    if (without_memory_operand(c, op, modrm)) return;
    const Operand o = c.decode(modrm);
    c.reg16((modrm >> 3) & 7) = o.off;
    c.charge(c.clocks.op[op], o);
}

// C4/C5: LES/LDS reg, m16:16.
void load_far(Core& c, std::uint8_t op) {
    const std::uint8_t modrm = c.fetch8();
    if (without_memory_operand(c, op, modrm)) return;
    const Operand o = c.decode(modrm);
    const std::uint16_t offset = c.read16(o.seg, o.off);
    const std::uint16_t segment = c.read16(o.seg, static_cast<std::uint16_t>(o.off + 2));
    c.reg16((modrm >> 3) & 7) = offset;
    if (op == 0xC4)
        c.r->es = segment;
    else
        c.r->ds = segment;
    c.charge(c.clocks.op[op], o);
}

void mov_al_moffs(Core& c, std::uint8_t op) {
    const std::uint16_t off = c.fetch16();
    c.r->set_al(c.read8(c.data_seg(), off));
    c.charge(c.clocks.op[op]);
}
void mov_ax_moffs(Core& c, std::uint8_t op) {
    const std::uint16_t off = c.fetch16();
    c.r->ax = c.read16(c.data_seg(), off);
    c.charge(c.clocks.op[op]);
}
void mov_moffs_al(Core& c, std::uint8_t op) {
    const std::uint16_t off = c.fetch16();
    c.write8(c.data_seg(), off, c.r->al());
    c.charge(c.clocks.op[op]);
}
void mov_moffs_ax(Core& c, std::uint8_t op) {
    const std::uint16_t off = c.fetch16();
    c.write16(c.data_seg(), off, c.r->ax);
    c.charge(c.clocks.op[op]);
}

void mov_reg8_imm(Core& c, std::uint8_t op) {
    c.reg8(op & 7) = c.fetch8();
    c.charge(c.clocks.op[op]);
}
void mov_reg16_imm(Core& c, std::uint8_t op) {
    c.reg16(op & 7) = c.fetch16();
    c.charge(c.clocks.op[op]);
}

// C6/C7: MOV r/m, immediate. The 286 raises interrupt 6 for a reg field other than 0; the
// 8086 ignores the field.
template <bool kWideForm>
struct MovImmForm : OpcodeClocks {
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, std::uint8_t op, std::uint8_t modrm, const Rm& rm) {
        if (c.is286 && ((modrm >> 3) & 7) != 0) invalid_opcode(c, op);
        rm.put(kWide ? c.fetch16() : c.fetch8());
    }
};
constexpr Handler mov_eb_ib = rm_handler<MovImmForm<false>>;
constexpr Handler mov_ev_iv = rm_handler<MovImmForm<true>>;

template <bool kWideForm>
struct XchgForm : OpcodeClocks {
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, std::uint8_t, std::uint8_t modrm, const Rm& rm) {
        auto& reg = reg_of<kWide>(c, modrm);
        const std::uint32_t v = rm.get();
        rm.put(reg);
        reg = static_cast<std::remove_reference_t<decltype(reg)>>(v);
    }
};
constexpr Handler xchg_eb_gb = rm_handler<XchgForm<false>>;
constexpr Handler xchg_ev_gv = rm_handler<XchgForm<true>>;
void xchg_ax(Core& c, std::uint8_t op) {
    std::uint16_t& reg = c.reg16(op & 7);
    const std::uint16_t v = reg;
    reg = c.r->ax;
    c.r->ax = v;
    c.charge(c.clocks.op[op]);
}

// --- the stack ----------------------------------------------------------------------------------

void push_reg(Core& c, std::uint8_t op) {
    // The 286 pushes SP as it was before the push; the 8086 pushes the decremented value.
    const unsigned n = op & 7;
    const std::uint16_t v =
        (n == 4 && !c.is286) ? static_cast<std::uint16_t>(c.r->sp - 2) : c.reg16(n);
    c.push16(v);
    c.charge(c.clocks.op[op]);
}
void pop_reg(Core& c, std::uint8_t op) {
    const std::uint16_t v = c.pop16();
    c.reg16(op & 7) = v;
    c.charge(c.clocks.op[op]);
}
void push_seg(Core& c, std::uint8_t op) {
    c.push16(c.sreg((op >> 3) & 3));
    c.charge(c.clocks.op[op]);
}
void pop_seg(Core& c, std::uint8_t op) {
    const unsigned n = (op >> 3) & 3;
    c.sreg(n) = c.pop16();
    c.charge(c.clocks.op[op]);
    if (n == kSS) {
        c.shadow = true;
        c.stop_at = kAttendNow;
    }
}
// 8F: POP r/m. The operand's address is computed after SP has moved.
void pop_ev(Core& c, std::uint8_t op) {
    const std::uint8_t modrm = c.fetch8();
    if (c.is286 && ((modrm >> 3) & 7) != 0) return invalid_opcode(c, op);
    const std::uint16_t v = c.pop16();
    const Operand o = c.decode(modrm);
    c.put16(o, v);
    c.charge(c.clocks.op[op], o);
}

void pusha(Core& c, std::uint8_t op) {
    const std::uint16_t sp = c.r->sp;
    c.push16(c.r->ax);
    c.push16(c.r->cx);
    c.push16(c.r->dx);
    c.push16(c.r->bx);
    c.push16(sp);
    c.push16(c.r->bp);
    c.push16(c.r->si);
    c.push16(c.r->di);
    c.charge(c.clocks.op[op]);
}
void popa(Core& c, std::uint8_t op) {
    c.r->di = c.pop16();
    c.r->si = c.pop16();
    c.r->bp = c.pop16();
    c.r->sp = static_cast<std::uint16_t>(c.r->sp + 2);  // the saved SP is skipped
    c.r->bx = c.pop16();
    c.r->dx = c.pop16();
    c.r->cx = c.pop16();
    c.r->ax = c.pop16();
    c.charge(c.clocks.op[op]);
}
void push_iv(Core& c, std::uint8_t op) {
    c.push16(c.fetch16());
    c.charge(c.clocks.op[op]);
}
void push_ib(Core& c, std::uint8_t op) {
    c.push16(sign_extend8(c.fetch8()));
    c.charge(c.clocks.op[op]);
}

void pushf(Core& c, std::uint8_t op) {
    c.push16(c.flags_image());
    c.charge(c.clocks.op[op]);
}
void popf(Core& c, std::uint8_t op) {
    c.load_flags(c.pop16());
    c.charge(c.clocks.op[op]);
}
void sahf(Core& c, std::uint8_t op) {
    c.sync_flags();
    constexpr std::uint16_t low = kSF | kZF | kAF | kPF | kCF;
    c.r->flags = static_cast<std::uint16_t>((c.r->flags & ~low) | (c.r->ah() & low));
    c.charge(c.clocks.op[op]);
}
void lahf(Core& c, std::uint8_t op) {
    c.r->set_ah(static_cast<std::uint8_t>(c.flags_image()));
    c.charge(c.clocks.op[op]);
}

void xlat(Core& c, std::uint8_t op) {
    c.r->set_al(c.read8(c.data_seg(), static_cast<std::uint16_t>(c.r->bx + c.r->al())));
    c.charge(c.clocks.op[op]);
}

// --- ports: each access may change what falls due, so the run loop looks at once ---------------

void in_al_ib(Core& c, std::uint8_t op) {
    const std::uint8_t port = c.fetch8();
    c.charge(c.clocks.op[op]);
    c.r->set_al(c.bus->in8(port));
    c.stop_at = kAttendNow;
}
std::uint16_t in16(Core& c, std::uint16_t port) {
    const std::uint8_t low = c.bus->in8(port);
    return static_cast<std::uint16_t>(low |
                                      (c.bus->in8(static_cast<std::uint16_t>(port + 1)) << 8));
}
void out16(Core& c, std::uint16_t port, std::uint16_t v) {
    c.bus->out8(port, static_cast<std::uint8_t>(v));
    c.bus->out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(v >> 8));
}
void in_ax_ib(Core& c, std::uint8_t op) {
    const std::uint8_t port = c.fetch8();
    c.charge(c.clocks.op[op]);
    c.r->ax = in16(c, port);
    c.stop_at = kAttendNow;
}
void out_ib_al(Core& c, std::uint8_t op) {
    const std::uint8_t port = c.fetch8();
    c.charge(c.clocks.op[op]);
    c.bus->out8(port, c.r->al());
    c.stop_at = kAttendNow;
}
void out_ib_ax(Core& c, std::uint8_t op) {
    const std::uint8_t port = c.fetch8();
    c.charge(c.clocks.op[op]);
    out16(c, port, c.r->ax);
    c.stop_at = kAttendNow;
}
void in_al_dx(Core& c, std::uint8_t op) {
    c.charge(c.clocks.op[op]);
    c.r->set_al(c.bus->in8(c.r->dx));
    c.stop_at = kAttendNow;
}
void in_ax_dx(Core& c, std::uint8_t op) {
    c.charge(c.clocks.op[op]);
    c.r->ax = in16(c, c.r->dx);
    c.stop_at = kAttendNow;
}
void out_dx_al(Core& c, std::uint8_t op) {
    c.charge(c.clocks.op[op]);
    c.bus->out8(c.r->dx, c.r->al());
    c.stop_at = kAttendNow;
}
void out_dx_ax(Core& c, std::uint8_t op) {
    c.charge(c.clocks.op[op]);
    out16(c, c.r->dx, c.r->ax);
    c.stop_at = kAttendNow;
}

constexpr const char* kPop[8] = {"pop", "pop", "pop", "pop", "pop", "pop", "pop", "pop"};
constexpr const char* kPop286[8] = {"pop",   nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr};
constexpr const char* kMov[8] = {"mov", "mov", "mov", "mov", "mov", "mov", "mov", "mov"};
constexpr const char* kMov286[8] = {"mov",   nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Shared with the string instructions.
std::uint16_t port_in16(Core& c, std::uint16_t port) {
    return in16(c, port);
}
void port_out16(Core& c, std::uint16_t port, std::uint16_t v) {
    out16(c, port, v);
}

void install_moves(OpcodeTable& t, Model model) {
    const bool is286 = model == Model::I80286;
    for (unsigned s = 0; s < 4; ++s) {
        const auto push = static_cast<std::uint8_t>(0x06 + 8 * s);
        t.set(push, push_seg, "push", Args::Seg);
        if (s != kCS) t.set(static_cast<std::uint8_t>(push + 1), pop_seg, "pop", Args::Seg);
    }
    if (!is286) t.set(0x0F, pop_seg, "pop", Args::Seg);  // POP CS
    for (unsigned op = 0x50; op < 0x58; ++op)
        t.set(static_cast<std::uint8_t>(op), push_reg, "push", Args::Reg16);
    for (unsigned op = 0x58; op < 0x60; ++op)
        t.set(static_cast<std::uint8_t>(op), pop_reg, "pop", Args::Reg16);
    if (is286) {
        t.set(0x60, pusha, "pusha", Args::None);
        t.set(0x61, popa, "popa", Args::None);
        t.set(0x68, push_iv, "push", Args::PushIv);
        t.set(0x6A, push_ib, "push", Args::Ib);
    }
    t.set(0x86, xchg_eb_gb, "xchg", Args::EbGb);
    t.set(0x87, xchg_ev_gv, "xchg", Args::EvGv);
    t.set(0x88, mov_eb_gb, "mov", Args::EbGb);
    t.set(0x89, mov_ev_gv, "mov", Args::EvGv);
    t.set(0x8A, mov_gb_eb, "mov", Args::GbEb);
    t.set(0x8B, mov_gv_ev, "mov", Args::GvEv);
    t.set(0x8C, mov_ew_sw, "mov", Args::EwSw);
    t.set(0x8D, lea, "lea", Args::GvM);
    t.set(0x8E, mov_sw_ew, "mov", Args::SwEw);
    t.set_group(0x8F, pop_ev, is286 ? kPop286 : kPop, Args::Ev);
    t.set(0x90, xchg_ax, "nop", Args::None);
    for (unsigned op = 0x91; op < 0x98; ++op)
        t.set(static_cast<std::uint8_t>(op), xchg_ax, "xchg", Args::XchgAX);
    t.set(0x9C, pushf, "pushf", Args::None);
    t.set(0x9D, popf, "popf", Args::None);
    t.set(0x9E, sahf, "sahf", Args::None);
    t.set(0x9F, lahf, "lahf", Args::None);
    t.set(0xA0, mov_al_moffs, "mov", Args::ALMoffs);
    t.set(0xA1, mov_ax_moffs, "mov", Args::AXMoffs);
    t.set(0xA2, mov_moffs_al, "mov", Args::MoffsAL);
    t.set(0xA3, mov_moffs_ax, "mov", Args::MoffsAX);
    for (unsigned op = 0xB0; op < 0xB8; ++op)
        t.set(static_cast<std::uint8_t>(op), mov_reg8_imm, "mov", Args::RegIb);
    for (unsigned op = 0xB8; op < 0xC0; ++op)
        t.set(static_cast<std::uint8_t>(op), mov_reg16_imm, "mov", Args::RegIv);
    t.set(0xC4, load_far, "les", Args::GvMp);
    t.set(0xC5, load_far, "lds", Args::GvMp);
    t.set_group(0xC6, mov_eb_ib, is286 ? kMov286 : kMov, Args::EbIb);
    t.set_group(0xC7, mov_ev_iv, is286 ? kMov286 : kMov, Args::EvIv);
    t.set(0xD7, xlat, "xlat", Args::None);
    t.set(0xE4, in_al_ib, "in", Args::ALPort);
    t.set(0xE5, in_ax_ib, "in", Args::AXPort);
    t.set(0xE6, out_ib_al, "out", Args::PortAL);
    t.set(0xE7, out_ib_ax, "out", Args::PortAX);
    t.set(0xEC, in_al_dx, "in", Args::ALDX);
    t.set(0xED, in_ax_dx, "in", Args::AXDX);
    t.set(0xEE, out_dx_al, "out", Args::DXAL);
    t.set(0xEF, out_dx_ax, "out", Args::DXAX);
}

}  // namespace tsrdesk::cpu
