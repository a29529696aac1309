// Control transfers and the rest of the processor's own instructions: jumps, calls, returns,
// loops, INT/INTO/IRET, ENTER/LEAVE, BOUND, group FF, the flag instructions, HLT, WAIT, ESC,
// and the prefixes.
#include <cstdint>

#include "cpu/disassembler.h"
#include "cpu/opcode_table.h"
#include "cpu/ops.h"

namespace tsrdesk::cpu {

namespace {

// --- conditional jumps ---------------------------------------------------------------------------

template <unsigned kCondition>
bool condition(const Core& c) {
    const LazyFlags& f = c.lf;
    bool v;
    // The upper three bits of the condition number pick the test and bit 0 inverts it. JNE (75h)
    // has condition 5: 5 >> 1 is 2, which reads ZF, and the set low bit returns !ZF, so the jump
    // is taken when ZF is clear.
    switch (kCondition >> 1) {
        case 0:
            v = f.of();
            break;
        case 1:
            v = f.cf();
            break;
        case 2:
            v = f.zf();
            break;
        case 3:
            v = f.cf() || f.zf();
            break;
        case 4:
            v = f.sf();
            break;
        case 5:
            v = f.pf();
            break;
        case 6:
            v = f.less();
            break;
        default:
            v = f.zf() || f.less();
            break;
    }
    return (kCondition & 1) ? !v : v;
}

template <bool kIs286, std::uint8_t kOp>
void jcc(Core& c, Bytes b) {
    c.charge(kClocks<kIs286>.op[kOp]);
    // The displacement counts from the next instruction, so the two bytes of this one are added
    // first. At IP 0100h a displacement of FEh is -2: 0102h - 2 gives 0100h, a jump to itself. The
    // cast makes a target past FFFFh wrap within the segment.
    std::uint16_t ip = static_cast<std::uint16_t>(c.r->ip + 2);
    if (condition<kOp & 15>(c)) {
        ip = static_cast<std::uint16_t>(ip + static_cast<std::int8_t>(byte_of(b, 1)));
        c.spend(kClocks<kIs286>.jump_taken);
    }
    c.r->ip = ip;
}

template <bool kIs286, std::uint8_t kOp>
void loop_family(Core& c, Bytes b) {
    c.charge(kClocks<kIs286>.op[kOp]);
    std::uint16_t ip = static_cast<std::uint16_t>(c.r->ip + 2);
    bool taken;
    // JCXZ tests CX and leaves it as it is; the other three decrement it first.
    if constexpr (kOp == 0xE3) {
        taken = c.r->cx == 0;
    } else {
        // The decrement leaves the flags alone, so LOOPE and LOOPNE below see the ZF of an earlier
        // instruction. CX of 0 wraps to FFFFh and the branch is taken, which makes LOOP run 65536
        // passes rather than none.
        c.r->cx = static_cast<std::uint16_t>(c.r->cx - 1);
        taken = c.r->cx != 0;
        if constexpr (kOp == 0xE1) taken = taken && c.zf();
        if constexpr (kOp == 0xE0) taken = taken && !c.zf();
    }
    if (taken) {
        ip = static_cast<std::uint16_t>(ip + static_cast<std::int8_t>(byte_of(b, 1)));
        c.spend(kClocks<kIs286>.loop_taken);
    }
    c.r->ip = ip;
}

// --- jumps, calls and returns --------------------------------------------------------------------

template <bool kIs286>
void jmp_short(Core& c, Bytes b) {
    c.charge(kClocks<kIs286>.op[0xEB]);
    c.jump_near(static_cast<std::uint16_t>(c.r->ip + 2 + static_cast<std::int8_t>(byte_of(b, 1))));
}
template <bool kIs286>
void jmp_near(Core& c, Bytes b) {
    c.charge(kClocks<kIs286>.op[0xE9]);
    // A word displacement needs no sign extension, since the sum is cut to 16 bits: from 0100h,
    // FFFDh gives 0103h + FFFDh = 10100h, which becomes 0100h.
    c.jump_near(static_cast<std::uint16_t>(c.r->ip + 3 + word_of(b, 1)));
}
template <bool kIs286>
void jmp_far(Core& c, Bytes b) {
    c.charge(kClocks<kIs286>.op[0xEA]);
    c.jump_far(word_of(b, 3), word_of(b, 1));
}
template <bool kIs286>
void call_near(Core& c, Bytes b) {
    // IP moves past the instruction before the push, because the same value is both the return
    // address and the base of the displacement.
    c.advance(3);
    c.charge(kClocks<kIs286>.op[0xE8]);
    c.push16(c.r->ip);
    c.jump_near(static_cast<std::uint16_t>(c.r->ip + word_of(b, 1)));
}
template <bool kIs286>
void call_far(Core& c, Bytes b) {
    c.advance(5);
    c.charge(kClocks<kIs286>.op[0x9A]);
    // CS goes first so that IP ends up at the lower address, where ret_far() and iret() pop it
    // first.
    c.push16(c.r->cs);
    c.push16(c.r->ip);
    c.jump_far(word_of(b, 3), word_of(b, 1));
}
template <bool kIs286, std::uint8_t kOp>
void ret_near(Core& c, Bytes b) {
    // C2/C3 (and the 8086's C0/C1 aliases): bit 0 clear means an immediate to release.
    const std::uint16_t release = (kOp & 1) ? 0 : word_of(b, 1);
    c.charge(kClocks<kIs286>.op[kOp]);
    const std::uint16_t ip = c.pop16();
    // The immediate is released after the return address is off the stack, which drops arguments
    // pushed before the call. RET 4 raises SP by 6 in all: 2 for IP and 4 here.
    c.r->sp = static_cast<std::uint16_t>(c.r->sp + release);
    c.jump_near(ip);
}
template <bool kIs286, std::uint8_t kOp>
void ret_far(Core& c, Bytes b) {
    const std::uint16_t release = (kOp & 1) ? 0 : word_of(b, 1);
    c.charge(kClocks<kIs286>.op[kOp]);
    const std::uint16_t ip = c.pop16();
    const std::uint16_t cs = c.pop16();
    c.r->sp = static_cast<std::uint16_t>(c.r->sp + release);
    c.jump_far(cs, ip);
}

// --- interrupts
// ------------------------------------------------------------------------------------

template <bool kIs286>
void int3(Core& c, Bytes) {
    c.advance(1);
    c.charge(kClocks<kIs286>.op[0xCC]);
    c.interrupt(3);
}
template <bool kIs286>
void int_n(Core& c, Bytes b) {
    c.advance(2);
    c.charge(kClocks<kIs286>.op[0xCD]);
    c.interrupt(byte_of(b, 1));
}
template <bool kIs286>
void into(Core& c, Bytes) {
    c.advance(1);
    c.charge(kClocks<kIs286>.op[0xCE]);
    if (c.of()) {
        c.spend(kClocks<kIs286>.int_taken);
        c.interrupt(4);
    }
}
template <bool kIs286>
void iret(Core& c, Bytes) {
    c.charge(kClocks<kIs286>.op[0xCF]);
    const std::uint16_t ip = c.pop16();
    const std::uint16_t cs = c.pop16();
    // The flags lie above IP and CS in the frame, so this pop has to come third. No advance() is
    // needed here or in the returns, as the jump replaces IP.
    c.load_flags(c.pop16());
    c.jump_far(cs, ip);
}

// --- 186/286 additions
// ------------------------------------------------------------------------------

template <bool kIs286>
void enter(Core& c, Bytes b) {
    c.advance(4);
    const std::uint16_t size = word_of(b, 1);
    const unsigned level = byte_of(b, 3) & 0x1F;
    c.push16(c.r->bp);
    // SP just after BP was pushed becomes the new frame pointer. ENTER 8,2 with SP 0100h and BP
    // 0200h: BP is stored at 00FEh, the word at SS:01FEh is copied to 00FCh, the frame value 00FEh
    // goes to 00FAh, BP becomes 00FEh and SP ends at 00FAh - 8 = 00F2h.
    const std::uint16_t frame = c.r->sp;
    if (level > 0) {
        for (unsigned i = 1; i < level; ++i) {
            c.r->bp = static_cast<std::uint16_t>(c.r->bp - 2);
            c.push16(c.stack_read(c.r->bp));
        }
        c.push16(frame);
    }
    c.r->bp = frame;
    c.r->sp = static_cast<std::uint16_t>(c.r->sp - size);
    c.charge(kClocks<kIs286>.op[0xC8]);
    c.spend(static_cast<std::int64_t>(kClocks<kIs286>.enter_per_level) * level);
}
template <bool kIs286>
void leave(Core& c, Bytes) {
    c.advance(1);
    // The saved BP is read through the old BP before either register changes. SP then becomes BP +
    // 2, as if it had been set to BP and one word popped, so the size given to ENTER isn't needed.
    const std::uint16_t bp = c.stack_read(c.r->bp);
    c.r->sp = static_cast<std::uint16_t>(c.r->bp + 2);
    c.r->bp = bp;
    c.charge(kClocks<kIs286>.op[0xC9]);
}
template <bool kIs286>
void bound(Core& c, Bytes b) {
    const std::uint8_t modrm = byte_of(b, 1);
    if ((modrm >> 6) == 3) return invalid_opcode(c, b);
    const Operand o = c.address<kIs286>(b >> 8);
    c.advance(1u + o.length);
    const auto index = static_cast<std::int16_t>(c.reg16((modrm >> 3) & 7));
    const auto lower = static_cast<std::int16_t>(c.read16(o.seg, o.off));
    const auto upper =
        static_cast<std::int16_t>(c.read16(o.seg, static_cast<std::uint16_t>(o.off + 2)));
    c.charge(kClocks<kIs286>.op[0x62], o);
    // Both bounds are inclusive and compared as signed: with bounds -1 and 10, an index of FFFFh
    // passes and 11 raises exception 5. The clocks are already charged by then, so a failing check
    // pays for them too.
    if (index < lower || index > upper) throw Exception{5, true};
}

// --- FF: INC, DEC, CALL, JMP, PUSH ---------------------------------------------------------------

struct FarTarget {
    std::uint16_t cs, ip;
};

// The far pointer (offset, then segment) that CALL FAR and JMP FAR through `o` go to. The
// 8086 takes a register operand's "address" from wherever it last pointed; reading at the
// register's offset in DS is as good a guess as any.
FarTarget far_target(Core& c, const Operand& o) {
    const std::uint16_t seg = o.mem ? o.seg : c.data_seg();
    const std::uint16_t off = o.mem ? o.off : c.reg16(o.reg);
    const std::uint16_t ip = c.read16(seg, off);
    return {c.read16(seg, static_cast<std::uint16_t>(off + 2)), ip};
}

template <bool kIs286>
void group5(Core& c, Bytes b) {
    const std::uint8_t modrm = byte_of(b, 1);
    const unsigned reg = (modrm >> 3) & 7;
    const bool far = reg == 3 || reg == 5;
    // The 286 refuses field 7 and the far forms through a register. Testing before advance()
    // leaves IP at the instruction when invalid_opcode() is called; on the 8086 the same encodings
    // go on to the code below.
    if (kIs286 && (reg == 7 || (far && (modrm >> 6) == 3))) return invalid_opcode(c, b);
    const Operand o = c.decode<kIs286>(b >> 8);
    c.advance(1u + o.length);
    c.charge(group_clocks<kIs286>(Group::GFE_FF, reg), o);
    switch (reg) {
        case 0:
        case 1:
            c.put16(o, static_cast<std::uint16_t>(inc_dec<true>(c, c.get16(o), reg == 1)));
            break;
        case 2: {
            // The target is read before the return address is pushed, so CALL SP uses SP as it
            // was, and a target word lying in the stack slot about to be written is still the old
            // one.
            const std::uint16_t target = c.get16(o);
            c.push16(c.r->ip);
            c.jump_near(target);
            break;
        }
        case 3: {
            const FarTarget to = far_target(c, o);
            c.push16(c.r->cs);
            c.push16(c.r->ip);
            c.jump_far(to.cs, to.ip);
            break;
        }
        case 4:
            c.jump_near(c.get16(o));
            break;
        case 5: {
            const FarTarget to = far_target(c, o);
            c.jump_far(to.cs, to.ip);
            break;
        }
        default: {
            // PUSH r/m (and the 8086's alias in field 7). PUSH SP as PUSH SP does.
            std::uint16_t v = c.get16(o);
            // The operand was read before push16() moves SP, so the 8086's result is adjusted by
            // hand: with SP at 0100h the 8086 stores 00FEh and the 286 stores 0100h.
            if (!o.mem && o.reg == 4 && !kIs286) v = static_cast<std::uint16_t>(v - 2);
            c.push16(v);
            break;
        }
    }
}

// --- flags and the processor itself
// ------------------------------------------------------------------

template <bool kIs286, std::uint8_t kOp>
void flag_op(Core& c, Bytes) {
    c.advance(1);
    c.charge(kClocks<kIs286>.op[kOp]);
    switch (kOp) {
        case 0xF5:
            c.lf.carry = c.lf.cf() ? 0 : 1;
            break;
        case 0xF8:
        case 0xF9:
            c.lf.carry = kOp == 0xF9 ? 1 : 0;
            break;
        case 0xFA:
            c.set_flag(kIF, false);
            break;
        case 0xFB:
            c.set_flag(kIF, true);
            // STI holds off interrupts for one more instruction, so a pair such as STI, HLT gets
            // to its second step first. attend_now() makes the run loop look again, since a
            // waiting interrupt may now be due.
            c.shadow = true;
            c.attend_now();
            break;
        case 0xFC:
        case 0xFD:
            c.set_flag(kDF, kOp == 0xFD);
            break;
        default:
            break;
    }
}

template <bool kIs286>
void hlt(Core& c, Bytes) {
    c.advance(1);
    c.charge(kClocks<kIs286>.op[0xF4]);
    // IP already points past HLT, so execution goes on with the next instruction once the halt
    // ends. The flag is left for the run loop to act on.
    c.halted = true;
    c.attend_now();
}

// WAIT and ESC on a PC without a coprocessor: WAIT goes on at once; ESC computes its operand
// and does nothing with it. The 286 raises interrupt 7 where its MSW asks for emulation.
template <bool kIs286>
void wait(Core& c, Bytes) {
    c.advance(1);
    c.charge(kClocks<kIs286>.op[0x9B]);
    // Bits 1 and 3 of the MSW are MP and TS; WAIT raises the exception when both are set. ESC
    // below tests bits 2 and 3, EM and TS, and either one is enough.
    if (kIs286 && (c.msw & 0x000A) == 0x000A) throw Exception{7, true};
}
template <bool kIs286>
void esc(Core& c, Bytes b) {
    if (kIs286 && (c.msw & 0x000C) != 0) throw Exception{7, true};
    const Operand o = c.decode<kIs286>(b >> 8);
    c.advance(1u + o.length);
    c.charge(kClocks<kIs286>.op[byte_of(b, 0)], o);
    // The 286 reads the operand for the coprocessor: one that runs past FFFFh faults.
    if (kIs286 && o.mem && o.off == 0xFFFF) throw Exception{13, true};
}

// --- prefixes: applied in a loop, so that no run of them can nest handlers
// ----------------------------

unsigned instruction_length(const Core& c) {
    const std::uint16_t cs = c.r->cs;
    // Measured from start_ip, the first prefix, so that the prefixes count towards the length. The
    // byte reader wraps offsets at 16 bits, so it stays within CS.
    const std::uint16_t ip = c.start_ip;
    return disassemble(
               c.model,
               [&](unsigned i) { return c.mem[c.phys(cs, static_cast<std::uint16_t>(ip + i))]; },
               ip)
        .length;
}

template <bool kIs286>
bool is_prefix(std::uint8_t op) {
    switch (op) {
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0xF0:
        case 0xF2:
        case 0xF3:
            return true;
        case 0xF1:
            return !kIs286;  // the 8086 takes F1h as LOCK
        default:
            return false;
    }
}

// The prefixes hold for the one instruction they lead to, and are "none" again after it (the
// run loop sees to that when the instruction raises an exception).
template <bool kIs286>
void prefix(Core& c, Bytes b) {
    c.start_ip = c.r->ip;
    c.pre.prefixed = true;
    std::uint8_t op = byte_of(b, 0);
    // Counts the prefixes after the first, so 4 means five in all. The longest 286 instruction
    // without prefixes has six bytes, and four prefixes bring it to the limit of ten; the length
    // check below can be skipped for shorter runs.
    unsigned count = 0;
    for (;;) {
        c.last_prefix_ip = c.r->ip;
        c.spend(kClocks<kIs286>.op[op].reg);
        // Masking out bits 3 and 4 folds 26h, 2Eh, 36h and 3Eh into 26h; those two bits are the
        // segment number. 2Eh >> 3 is 5, and 5 & 3 is 1, CS.
        if ((op & 0xE7) == 0x26) {
            const unsigned n = (op >> 3) & 3;
            // Both defaults are replaced, so the override also reaches BP-based addresses, which
            // would otherwise use SS. With several overrides the last one wins.
            c.pre.ds = c.pre.ss = Core::kSegOffset[n];
            c.pre.ea_extra = kClocks<kIs286>.segment_override_ea;
        } else if (op == 0xF2 || op == 0xF3) {
            c.pre.rep = op;
        }
        c.advance(1);
        b = c.fetch(c.r->ip);
        op = byte_of(b, 0);
        if (!is_prefix<kIs286>(op)) break;
        // A run of prefixes may be endless (a segment full of them): it gives way to the bus
        // as an instruction would, and resumes at the prefix it stopped before.
        if (++count > 16 && c.budget <= 0) {
            c.pre = Core::Prefixes{};
            return;
        }
    }
    // The 286 refuses an instruction longer than ten bytes; only a run of prefixes makes one.
    if (kIs286 && count >= 4 && instruction_length(c) > 10) throw Exception{13, true};
    // The handler gets IP at the opcode and b starting there, as it would without prefixes. c.pre
    // must stay set until it returns, so the reset comes after the call.
    c.table->handler[op](c, b);
    c.pre = Core::Prefixes{};
}

constexpr const char* kGroup5On286[8] = {"inc", "dec",  "call", "callf",
                                         "jmp", "jmpf", "push", nullptr};
constexpr const char* kGroup5On8086[8] = {"inc", "dec",  "call", "callf",
                                          "jmp", "jmpf", "push", "push"};

template <bool kIs286>
void install_control_of(OpcodeTable& t) {
    constexpr const char* kJcc[16] = {"jo", "jno", "jb", "jae", "je", "jne", "jbe", "ja",
                                      "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};
    // Indexed by condition number, in the same order as kJcc. The opcode is a template argument,
    // so each jump needs its own instantiation and can't be made from the loop variable below.
    const Handler jumps[16] = {
        jcc<kIs286, 0x70>, jcc<kIs286, 0x71>, jcc<kIs286, 0x72>, jcc<kIs286, 0x73>,
        jcc<kIs286, 0x74>, jcc<kIs286, 0x75>, jcc<kIs286, 0x76>, jcc<kIs286, 0x77>,
        jcc<kIs286, 0x78>, jcc<kIs286, 0x79>, jcc<kIs286, 0x7A>, jcc<kIs286, 0x7B>,
        jcc<kIs286, 0x7C>, jcc<kIs286, 0x7D>, jcc<kIs286, 0x7E>, jcc<kIs286, 0x7F>};
    for (unsigned i = 0; i < 16; ++i) {
        t.set(static_cast<std::uint8_t>(0x70 + i), jumps[i], kJcc[i], Args::Rel8);
        // The 8086 decodes 60-6F as 70-7F.
        if constexpr (!kIs286)
            t.set(static_cast<std::uint8_t>(0x60 + i), jumps[i], kJcc[i], Args::Rel8);
    }
    if constexpr (kIs286) {
        t.set(0x62, bound<kIs286>, "bound", Args::GvMp);
        t.set(0xC8, enter<kIs286>, "enter", Args::IwIb);
        t.set(0xC9, leave<kIs286>, "leave", Args::None);
    } else {
        t.set(0xC0, ret_near<kIs286, 0xC0>, "retn", Args::Iw);
        t.set(0xC1, ret_near<kIs286, 0xC1>, "retn", Args::None);
        t.set(0xC8, ret_far<kIs286, 0xC8>, "retf", Args::Iw);
        t.set(0xC9, ret_far<kIs286, 0xC9>, "retf", Args::None);
    }
    for (const std::uint8_t p : {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3})
        t.set(p, prefix<kIs286>, nullptr, Args::Prefix);
    if constexpr (!kIs286) t.set(0xF1, prefix<kIs286>, nullptr, Args::Prefix);
    t.set(0x9A, call_far<kIs286>, "callf", Args::FarImm);
    t.set(0x9B, wait<kIs286>, "wait", Args::None);
    t.set(0xC2, ret_near<kIs286, 0xC2>, "retn", Args::Iw);
    t.set(0xC3, ret_near<kIs286, 0xC3>, "retn", Args::None);
    t.set(0xCA, ret_far<kIs286, 0xCA>, "retf", Args::Iw);
    t.set(0xCB, ret_far<kIs286, 0xCB>, "retf", Args::None);
    t.set(0xCC, int3<kIs286>, "int3", Args::None);
    t.set(0xCD, int_n<kIs286>, "int", Args::Ib);
    t.set(0xCE, into<kIs286>, "into", Args::None);
    t.set(0xCF, iret<kIs286>, "iret", Args::None);
    for (unsigned op = 0xD8; op < 0xE0; ++op)
        t.set(static_cast<std::uint8_t>(op), esc<kIs286>, "esc", Args::Esc);
    t.set(0xE0, loop_family<kIs286, 0xE0>, "loopne", Args::Rel8);
    t.set(0xE1, loop_family<kIs286, 0xE1>, "loope", Args::Rel8);
    t.set(0xE2, loop_family<kIs286, 0xE2>, "loop", Args::Rel8);
    t.set(0xE3, loop_family<kIs286, 0xE3>, "jcxz", Args::Rel8);
    t.set(0xE8, call_near<kIs286>, "call", Args::Rel16);
    t.set(0xE9, jmp_near<kIs286>, "jmp", Args::Rel16);
    t.set(0xEA, jmp_far<kIs286>, "jmpf", Args::FarImm);
    t.set(0xEB, jmp_short<kIs286>, "jmp", Args::Rel8);
    t.set(0xF4, hlt<kIs286>, "hlt", Args::None);
    t.set(0xF5, flag_op<kIs286, 0xF5>, "cmc", Args::None);
    t.set(0xF8, flag_op<kIs286, 0xF8>, "clc", Args::None);
    t.set(0xF9, flag_op<kIs286, 0xF9>, "stc", Args::None);
    t.set(0xFA, flag_op<kIs286, 0xFA>, "cli", Args::None);
    t.set(0xFB, flag_op<kIs286, 0xFB>, "sti", Args::None);
    t.set(0xFC, flag_op<kIs286, 0xFC>, "cld", Args::None);
    t.set(0xFD, flag_op<kIs286, 0xFD>, "std", Args::None);
    t.set_group(0xFF, group5<kIs286>, kIs286 ? kGroup5On286 : kGroup5On8086, Args::Ev);
}

}  // namespace

// The model is examined once, here. The handlers are compiled separately for the two processors,
// so the kIs286 tests inside them are settled at compile time.
void install_control(OpcodeTable& t, Model model) {
    if (model == Model::I80286)
        install_control_of<true>(t);
    else
        install_control_of<false>(t);
}

}  // namespace tsrdesk::cpu
