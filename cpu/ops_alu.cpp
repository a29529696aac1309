// Arithmetic and logic: the ALU forms, INC/DEC, TEST, groups 1 and 3 (multiply and divide),
// shifts and rotates, the BCD adjusts, CBW/CWD and SALC.
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "cpu/opcode_table.h"
#include "cpu/ops.h"

namespace tsrdesk::cpu {

namespace {

// --- 00-3F: op r/m,reg / reg,r/m / acc,imm -----------------------------------------------------

// op r/m, reg (kToRm) or op reg, r/m.
template <bool kIs286, unsigned kOp, bool kWideForm, bool kToRm>
struct AluForm : OpcodeClocks<kIs286, kOp * 8 + (kToRm ? 0 : 2) + (kWideForm ? 1 : 0)>,
                 NoImmediate {
    // The base takes the opcode apart again to find the clocks: kOp * 8, plus 2 when the register
    // is the destination, plus 1 for words. A word SUB into a register is 5 * 8 + 2 + 1 = 2Bh.
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, Bytes, std::uint8_t modrm, const Rm& rm) {
        auto& reg = reg_of<kWide>(c, modrm);
        if constexpr (kToRm) {
            // CMP keeps only the flags, so its operand is not written back. For an unsplit word in
            // memory that also matters for timing: get() and put() each spend the word penalty, so
            // ADD to memory pays it twice and CMP once.
            const std::uint32_t res = alu<kWide>(c, kOp, rm.get(), reg);
            if constexpr (kOp != Cmp) rm.put(res);
        } else {
            const std::uint32_t res = alu<kWide>(c, kOp, reg, rm.get());
            if constexpr (kOp != Cmp)
                reg = static_cast<std::remove_reference_t<decltype(reg)>>(res);
        }
    }
};
// The four ModRM columns of an ALU row, at offsets 0 to 3 from kOp * 8. The two booleans are the
// word width and whether r/m is the destination.
template <bool kIs286, unsigned kOp>
constexpr Handler kAluEbGb = rm_handler<AluForm<kIs286, kOp, false, true>>;
template <bool kIs286, unsigned kOp>
constexpr Handler kAluEvGv = rm_handler<AluForm<kIs286, kOp, true, true>>;
template <bool kIs286, unsigned kOp>
constexpr Handler kAluGbEb = rm_handler<AluForm<kIs286, kOp, false, false>>;
template <bool kIs286, unsigned kOp>
constexpr Handler kAluGvEv = rm_handler<AluForm<kIs286, kOp, true, false>>;
// Column 4 of a row. There is no ModRM byte, so the handler does for itself what rm_handler does
// for a form: advance, operate, charge. The immediate is byte 1 of the instruction, directly after
// the opcode.
template <bool kIs286, unsigned kOp>
void alu_al_ib(Core& c, Bytes b) {
    c.advance(2);
    const std::uint32_t res = alu<false>(c, kOp, c.r->al(), byte_of(b, 1));
    if constexpr (kOp != Cmp) c.r->set_al(static_cast<std::uint8_t>(res));
    c.charge(kClocks<kIs286>.op[kOp * 8 + 4]);
}
template <bool kIs286, unsigned kOp>
void alu_ax_iv(Core& c, Bytes b) {
    c.advance(3);
    const std::uint32_t res = alu<true>(c, kOp, c.r->ax, word_of(b, 1));
    // As in the AL form, CMP stops at the flags and leaves the accumulator alone.
    if constexpr (kOp != Cmp) c.r->ax = static_cast<std::uint16_t>(res);
    c.charge(kClocks<kIs286>.op[kOp * 8 + 5]);
}

// --- 80-83: group 1 ------------------------------------------------------------------------------

// The ALU operation of the reg field, with an immediate: byte, word, or a byte sign-extended.
template <bool kIs286, unsigned kOp, bool kWideForm, bool kSignExtended, Group kGroup>
struct Group1Form : GroupClocks<kIs286, kGroup, kOp>,
                    Immediate<kWideForm && !kSignExtended ? 2 : 1> {
    // The size given to Immediate in the base must match what run() reads below. rm_handler
    // advances by it, so a mismatch would make execution resume in the middle of an instruction.
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, Bytes imm_bytes, std::uint8_t, const Rm& rm) {
        std::uint32_t imm;
        if constexpr (kWide && !kSignExtended)
            imm = word_of(imm_bytes, 0);
        else if constexpr (kWide)
            imm = sign_extend8(byte_of(imm_bytes, 0));
        else
            imm = byte_of(imm_bytes, 0);
        const std::uint32_t res = alu<kWide>(c, kOp, rm.get(), imm);
        if constexpr (kOp != Cmp) rm.put(res);
    }
};

// Gives group_handler the Form<reg> template it instantiates for reg fields 0 to 7. The reg field
// is used directly as the AluOp, so the order of that enumeration is the instruction encoding and
// must not change.
template <bool kIs286, bool kWide, bool kSignExtended, Group kGroup>
struct Group1 {
    template <unsigned kOp>
    using Form = Group1Form<kIs286, kOp, kWide, kSignExtended, kGroup>;
};
template <bool kIs286, bool kWide, bool kSignExtended, Group kGroup>
void group1(Core& c, Bytes b) {
    group_handler<Group1<kIs286, kWide, kSignExtended, kGroup>>(c, b);
}

// --- INC/DEC reg, TEST ---------------------------------------------------------------------------

template <bool kIs286, std::uint8_t kOp>
void inc_dec_reg(Core& c, Bytes) {
    c.advance(1);
    // The opcode holds both choices: bits 0-2 are the register and bit 3 tells DEC from INC. 4Bh
    // gives register 3 and a set bit 3, so DEC BX.
    std::uint16_t& reg = c.reg16(kOp & 7);
    reg = static_cast<std::uint16_t>(inc_dec<true>(c, reg, (kOp & 8) != 0));
    c.charge(kClocks<kIs286>.op[kOp]);
}

// TEST is an AND whose result is dropped: alu() is called for its flags, and put() is not called,
// so a memory operand is only read.
template <bool kIs286, bool kWideForm>
struct TestForm : OpcodeClocks<kIs286, kWideForm ? 0x85 : 0x84>, NoImmediate {
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, Bytes, std::uint8_t modrm, const Rm& rm) {
        alu<kWide>(c, And, rm.get(), reg_of<kWide>(c, modrm));
    }
};
// The accumulator forms of TEST have no ModRM byte and sit outside the regular ALU rows, so they
// name their opcode outright when looking up the clocks.
template <bool kIs286>
void test_al_ib(Core& c, Bytes b) {
    c.advance(2);
    alu<false>(c, And, c.r->al(), byte_of(b, 1));
    c.charge(kClocks<kIs286>.op[0xA8]);
}
template <bool kIs286>
void test_ax_iv(Core& c, Bytes b) {
    c.advance(3);
    alu<true>(c, And, c.r->ax, word_of(b, 1));
    c.charge(kClocks<kIs286>.op[0xA9]);
}

// --- shifts and rotates --------------------------------------------------------------------------

enum ShiftOp : unsigned { Rol, Ror, Rcl, Rcr, Shl, Shr, Setmo, Sar };

// value shifted `count` times, one bit at a time as the 8086 does it: with the 8086's
// unmasked counts every bit that leaves sets CF in turn.
template <bool kWide>
[[gnu::noinline]] std::uint32_t shift(Core& c, unsigned op, std::uint32_t v, unsigned count) {
    constexpr std::uint32_t kSignBit = kSign<kWide>;
    constexpr std::uint32_t kValueMask = kMask<kWide>;
    constexpr unsigned kTopBit = kWide ? 15 : 7;
    // This function is not a template on the model and asks the core instead, so c.is286 has to
    // agree with the model the opcode table was built for.
    if (c.is286) {
        count &= 0x1F;
        if (op == Setmo) op = Shl;  // the 286 treats reg field 6 as SHL
    }
    // Tested after the 286's masking, so a count of 20h does nothing there, while the 8086 really
    // shifts 32 times. A zero count returns before anything is spent or any flag is touched.
    if (count == 0) return v;
    // Time per bit comes on top of the form's own clocks, and uses the masked count on the 286.
    c.spend(static_cast<std::int64_t>(c.clocks->shift_per_bit) * count);
    constexpr unsigned kWidth = kWide ? 16 : 8;
    // Shortcut without a loop, for shifts of at most the operand's width. Rotates, SETMO and
    // longer counts take the loops below, and both ways must agree on result and flags.
    if (op >= Shl && op != Setmo && count <= kWidth) {
        // Shifts set every arithmetic flag: CF and OF here, AF clear, SF, ZF and PF left to
        // be computed from the result.
        std::uint32_t res;
        bool cf;
        bool of;
        if (op == Shl) {
            res = v << count;
            // The last bit shifted out lands just above the operand, so it is read before the mask
            // below removes it. Byte 81h shifted left by 1 is 102h: CF is 1, the result is 02h,
            // and OF is set because the new top bit differs from CF.
            cf = (res >> kWidth) & 1;
            of = ((res & kSignBit) != 0) != cf;
        } else if (op == Shr) {
            cf = (v >> (count - 1)) & 1;
            res = v >> count;
            of = count == 1 && (v & kSignBit) != 0;  // the top bit before the last step
        } else {
            // Sign-extending first lets the host's shift bring in copies of the sign, and keeps a
            // count equal to the full width in range. Byte 90h by 3 is -112 >> 3 = -14, which is
            // F2h, with CF taken from bit 2.
            const std::int32_t sv =
                kWide ? static_cast<std::int16_t>(v) : static_cast<std::int8_t>(v);
            cf = (sv >> (count - 1)) & 1;
            res = static_cast<std::uint32_t>(sv >> count);
            of = false;
        }
        res &= kValueMask;
        c.lf.set<kWide>(res, cf, of, false);
        return res;
    }
    // The flags are needed as a real word here: RCL and RCR rotate through the old CF, and the
    // rotates must hand back SF, ZF, PF and AF unchanged.
    const std::uint16_t flags = c.lf.word();
    bool cf = (flags & kCF) != 0;
    std::uint32_t before = v;
    switch (op) {
        case Rol:
            for (unsigned i = 0; i < count; ++i) {
                cf = (v & kSignBit) != 0;
                v = ((v << 1) | (cf ? 1 : 0)) & kValueMask;
            }
            break;
        case Ror:
            for (unsigned i = 0; i < count; ++i) {
                cf = (v & 1) != 0;
                v = (v >> 1) | (cf ? kSignBit : 0);
            }
            break;
        case Rcl:
            for (unsigned i = 0; i < count; ++i) {
                // The outgoing bit is held in `out` because the old CF must enter at the other end
                // before the new one replaces it.
                const bool out = (v & kSignBit) != 0;
                v = ((v << 1) | (cf ? 1 : 0)) & kValueMask;
                cf = out;
            }
            break;
        case Rcr:
            for (unsigned i = 0; i < count; ++i) {
                const bool out = (v & 1) != 0;
                before = v;
                v = (v >> 1) | (cf ? kSignBit : 0);
                cf = out;
            }
            break;
        case Shl:
            for (unsigned i = 0; i < count; ++i) {
                cf = (v & kSignBit) != 0;
                v = (v << 1) & kValueMask;
            }
            break;
        case Shr:
            for (unsigned i = 0; i < count; ++i) {
                // Remembers the operand ahead of each step, so that after the loop it holds the
                // value before the last one, whose top bit becomes OF.
                before = v;
                cf = (v & 1) != 0;
                v >>= 1;
            }
            break;
        case Sar:
            for (unsigned i = 0; i < count; ++i) {
                cf = (v & 1) != 0;
                v = (v >> 1) | (v & kSignBit);
            }
            break;
        // Only the 8086 comes here, since the 286 has turned reg field 6 into SHL above. The count
        // does not alter the result, only the time spent.
        default:  // the 8086's SETMO: all ones
            v = kValueMask;
            cf = false;
            break;
    }
    std::uint16_t f = flags;
    f = static_cast<std::uint16_t>(cf ? (f | kCF) : (f & ~kCF));
    bool of = false;
    // OF is worked out once, from the final value and CF, and so describes the last step. For left
    // moves it says whether the top bit differs from the bit just moved out.
    switch (op) {
        case Rol:
        case Rcl:
        case Shl:
            of = ((v & kSignBit) != 0) != cf;
            break;
        case Ror:
            // After a right rotate the two top bits are the new sign and the old one, so their
            // difference is the change of sign.
            of = (((v >> kTopBit) ^ (v >> (kTopBit - 1))) & 1) != 0;
            break;
        case Rcr:
            of = (((v >> kTopBit) ^ (v >> (kTopBit - 1))) & 1) != 0;
            break;
        case Shr:
            of = (before & kSignBit) != 0;
            break;
        default:
            of = false;
            break;
    }
    f = static_cast<std::uint16_t>(of ? (f | kOF) : (f & ~kOF));
    // This rests on the order of ShiftOp: all the rotates come before Shl, and the shifts and
    // SETMO from Shl on.
    if (op >= Shl) {
        // Shifts set SF, ZF and PF from the result; AF is left clear.
        f = static_cast<std::uint16_t>((f & ~(kSF | kZF | kPF | kAF)) |
                                       (kWide ? Core::szp16(v) : Core::szp8(v)));
    }
    c.lf.load(f);
    return v;
}

// Where the count comes from. Imm is installed on the 286 only, as C0h and C1h.
enum class Count { One, CL, Imm };

// SHL, SHR and SAR by one: the commonest, worked out in the form.
template <bool kIs286, bool kWide, unsigned kOp>
void shift_by_one(Core& c, std::uint32_t v, std::uint32_t& res) {
    // The results and flags here must equal those of shift() with a count of 1, including the one
    // step of time, because which of the two runs depends only on the opcode's form.
    c.spend(kClocks<kIs286>.shift_per_bit);
    bool cf, of;
    if constexpr (kOp == Shr) {
        res = v >> 1;
        cf = (v & 1) != 0;
        of = (v & kSign<kWide>) != 0;
    } else if constexpr (kOp == Sar) {
        res = (v >> 1) | (v & kSign<kWide>);
        cf = (v & 1) != 0;
        of = false;
    } else {
        res = (v << 1) & kMask<kWide>;
        cf = (v & kSign<kWide>) != 0;
        of = ((res & kSign<kWide>) != 0) != cf;
    }
    c.lf.set<kWide>(res, cf, of, false);
}

template <bool kIs286, bool kWideForm, Count kCount, Group kGroup, unsigned kOp>
struct ShiftForm : GroupClocks<kIs286, kGroup, kOp>, Immediate<kCount == Count::Imm ? 1 : 0> {
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, Bytes imm, std::uint8_t, const Rm& rm) {
        // Reg field 6 is not in this list, as its meaning depends on the model and shift() settles
        // that. Rotates go there too, for the flags they must keep.
        if constexpr (kCount == Count::One && (kOp == Shl || kOp == Shr || kOp == Sar)) {
            std::uint32_t res;
            shift_by_one<kIs286, kWide, kOp>(c, rm.get(), res);
            rm.put(res);
        } else {
            unsigned count = 1;
            if constexpr (kCount == Count::CL) count = c.r->cl();
            if constexpr (kCount == Count::Imm) count = byte_of(imm, 0);
            // The 8086's SETMO with CL = 0 leaves its operand alone, as every count of 0 does.
            rm.put(shift<kWide>(c, kOp, rm.get(), count));
        }
    }
};
// The same arrangement as Group1: a Form for each reg field, whose value is the ShiftOp itself.
template <bool kIs286, bool kWide, Count kCount, Group kGroup>
struct Shifts {
    template <unsigned kOp>
    using Form = ShiftForm<kIs286, kWide, kCount, kGroup, kOp>;
};
template <bool kIs286, bool kWide, Count kCount, Group kGroup>
constexpr Handler kShiftGroup = group_handler<Shifts<kIs286, kWide, kCount, kGroup>>;

// --- F6/F7: group 3 ------------------------------------------------------------------------------

[[noreturn]] void divide_error(Core& c) {
    // The throw leaves the handler at once, so the callers test before they write any register or
    // flag. By then rm_handler has already advanced past the instruction, but has not yet spent
    // the form's clocks.
    throw Exception{0, c.is286};
}

// The 8086 turns a REP prefix on a multiply or divide into a negation of the result.
bool negates(const Core& c) {
    // Only the signed branches below ask this, so a REP prefix has no effect on MUL and DIV.
    return !c.is286 && c.pre.rep != 0;
}

// AX = AL * src. CF and OF are set together when the upper half carries information. Signed, 100 *
// 2 = 200 does not fit a signed byte and sets them, while -1 * 2 = -2 gives AX = FFFEh and clears
// them.
void mul8(Core& c, std::uint8_t src, bool is_signed) {
    std::uint16_t res;
    bool wide;
    if (is_signed) {
        std::int32_t p = static_cast<std::int8_t>(c.r->al()) * static_cast<std::int8_t>(src);
        // The negation comes before the overflow test, so CF and OF describe the product actually
        // stored.
        if (negates(c)) p = -p;
        res = static_cast<std::uint16_t>(p);
        wide = p != static_cast<std::int8_t>(p);
    } else {
        res = static_cast<std::uint16_t>(c.r->al() * src);
        wide = (res >> 8) != 0;
    }
    c.r->ax = res;
    // SF, ZF and PF are taken from the upper half of the product, not from the whole. mul16 does
    // the same with DX.
    c.lf.set<false>(res >> 8, wide, wide, false);
}

// The word counterpart of mul8, with the product in DX:AX. CF and OF tell whether DX is more than
// the extension of AX.
void mul16(Core& c, std::uint16_t src, bool is_signed) {
    std::uint32_t res;
    bool wide;
    if (is_signed) {
        std::int64_t p = static_cast<std::int64_t>(static_cast<std::int16_t>(c.r->ax)) *
                         static_cast<std::int16_t>(src);
        if (negates(c)) p = -p;
        res = static_cast<std::uint32_t>(p);
        wide = p != static_cast<std::int16_t>(p);
    } else {
        res = static_cast<std::uint32_t>(c.r->ax) * src;
        wide = (res >> 16) != 0;
    }
    c.r->ax = static_cast<std::uint16_t>(res);
    c.r->dx = static_cast<std::uint16_t>(res >> 16);
    c.lf.set<true>(res >> 16, wide, wide, false);
}

// AX divided by src, quotient to AL and remainder to AH. A zero divisor or a quotient too large
// for AL ends in the divide error with AX still intact.
void div8(Core& c, std::uint8_t src, bool is_signed) {
    if (src == 0) divide_error(c);
    if (is_signed) {
        const std::int32_t dividend = static_cast<std::int16_t>(c.r->ax);
        const std::int32_t divisor = static_cast<std::int8_t>(src);
        std::int32_t q = dividend / divisor;
        // C++ division truncates toward zero, as IDIV does, so the remainder takes the dividend's
        // sign: -7 / 2 gives AL = -3 and AH = -1. The REP negation below changes the quotient
        // only.
        const std::int32_t rem = dividend % divisor;
        if (negates(c)) q = -q;
        // The 8086 raises the divide error for a quotient of -128 too.
        const std::int32_t lowest = c.is286 ? -128 : -127;
        if (q > 127 || q < lowest) divide_error(c);
        c.r->set_al(static_cast<std::uint8_t>(q));
        c.r->set_ah(static_cast<std::uint8_t>(rem));
    } else {
        const std::uint32_t q = c.r->ax / src;
        if (q > 0xFF) divide_error(c);
        // Both halves are computed from the old AX and stored in one go. 0105h / 10h is 16
        // remainder 5, so AX becomes 0510h.
        c.r->ax = static_cast<std::uint16_t>(((c.r->ax % src) << 8) | q);
    }
    c.lf.set<false>(c.r->al(), false, false, false);
}

void div16(Core& c, std::uint16_t src, bool is_signed) {
    if (src == 0) divide_error(c);
    const std::uint32_t dividend = (static_cast<std::uint32_t>(c.r->dx) << 16) | c.r->ax;
    if (is_signed) {
        // The division is done in 64 bits because 80000000h / -1 is 2147483648, which a 32-bit
        // signed quotient cannot hold. Here it is an ordinary value that the range check turns
        // into a divide error.
        const std::int64_t n = static_cast<std::int32_t>(dividend);
        const std::int64_t d = static_cast<std::int16_t>(src);
        std::int64_t q = n / d;
        const std::int64_t rem = n % d;
        if (negates(c)) q = -q;
        const std::int64_t lowest = c.is286 ? -32768 : -32767;
        if (q > 32767 || q < lowest) divide_error(c);
        c.r->ax = static_cast<std::uint16_t>(q);
        c.r->dx = static_cast<std::uint16_t>(rem);
    } else {
        const std::uint32_t q = dividend / src;
        if (q > 0xFFFF) divide_error(c);
        c.r->ax = static_cast<std::uint16_t>(q);
        c.r->dx = static_cast<std::uint16_t>(dividend % src);
    }
    c.lf.set<true>(c.r->ax, false, false, false);
}

// Reg fields 0 and 1 are the ones with an immediate, so the instruction's length depends on the
// reg field as well as on the operand width.
template <bool kIs286, bool kWideForm, Group kGroup, unsigned kReg>
struct Group3Form : GroupClocks<kIs286, kGroup, kReg>,
                    Immediate<(kReg < 2 ? (kWideForm ? 2 : 1) : 0)> {
    static constexpr bool kWide = kWideForm;
    template <typename Rm>
    static void run(Core& c, Bytes imm, std::uint8_t, const Rm& rm) {
        switch (kReg) {
            case 0:
            case 1:  // TEST (1 is an alias)
                alu<kWide>(c, And, rm.get(), kWide ? word_of(imm, 0) : byte_of(imm, 0));
                break;
            case 2:
                // NOT leaves all flags alone, so it does not go through alu(). The mask drops the
                // upper bits that ~ sets in the 32-bit value.
                rm.put(~rm.get() & kMask<kWide>);
                break;
            case 3:
                // NEG is a subtraction from zero and takes its flags from that: byte 01h becomes
                // FFh with a borrow, and 80h stays 80h.
                rm.put(alu<kWide>(c, Sub, 0, rm.get()));
                break;
            case 4:
            // In the pairs 4/5 and 6/7 the odd reg field is the signed instruction. The results go
            // to the accumulator, so the r/m operand is read and not written.
            case 5:
                if constexpr (kWide)
                    mul16(c, static_cast<std::uint16_t>(rm.get()), kReg == 5);
                else
                    mul8(c, static_cast<std::uint8_t>(rm.get()), kReg == 5);
                break;
            default:
                if constexpr (kWide)
                    div16(c, static_cast<std::uint16_t>(rm.get()), kReg == 7);
                else
                    div8(c, static_cast<std::uint8_t>(rm.get()), kReg == 7);
                break;
        }
    }
};

template <bool kIs286, bool kWide, Group kGroup>
struct Group3 {
    template <unsigned kReg>
    using Form = Group3Form<kIs286, kWide, kGroup, kReg>;
};

// --- 69/6B: IMUL reg, r/m, immediate ------------------------------------------------------------

template <bool kIs286, bool kByteImm>
void imul3(Core& c, Bytes bytes) {
    // With a register destination, an r/m source and an immediate, this is no Form: it decodes the
    // operand itself. o.length counts the ModRM byte and any displacement, so a register source
    // with a word immediate makes 1 + 1 + 2 = 4 bytes.
    const Operand o = c.decode<kIs286>(bytes >> 8);
    c.advance(1u + o.length + (kByteImm ? 1 : 2));
    const std::int32_t a = static_cast<std::int16_t>(c.get16(o));
    const Bytes imm = bytes >> (8 * (1 + o.length));
    const std::int32_t b = kByteImm ? static_cast<std::int16_t>(sign_extend8(byte_of(imm, 0)))
                                    : static_cast<std::int16_t>(word_of(imm, 0));
    // Two 16-bit factors give at most 40000000h in magnitude, so the 32-bit product is exact. Only
    // its low word is kept, and CF and OF report whether the signed value was cut.
    const std::int32_t p = a * b;
    c.reg16((byte_of(bytes, 1) >> 3) & 7) = static_cast<std::uint16_t>(p);
    const bool wide = p != static_cast<std::int16_t>(p);
    c.lf.set<true>(static_cast<std::uint32_t>(p), wide, wide, false);
    c.charge(kClocks<kIs286>.op[kByteImm ? 0x6B : 0x69], o);
}

// --- BCD and ASCII adjusts --------------------------------------------------------------------

// DAA (27h) and DAS (2Fh): AL adjusted by 6 and 60h as its digits and the carries ask.
template <bool kIs286, std::uint8_t kOp>
void decimal_adjust(Core& c, Bytes) {
    c.advance(1);
    const bool subtract = kOp == 0x2F;
    // AL and the carries are saved because both digit tests look at the values from before any
    // adjustment. DAA after 79h + 35h = AEh: the low digit gives B4h, then the old AEh exceeds
    // 99h, giving 14h with CF, which is 114.
    const std::uint8_t old_al = c.r->al();
    const bool old_cf = c.lf.cf();
    const bool old_af = c.lf.af();
    const auto adjust = [&](std::uint8_t al, int by) {
        return static_cast<std::uint8_t>(subtract ? al - by : al + by);
    };
    std::uint8_t al = old_al;
    bool af = false, cf = false;
    if ((al & 0x0F) > 9 || old_af) {
        al = adjust(al, 6);
        af = true;
        // The 286's DAS counts the borrow of the low adjust.
        if (subtract && kIs286) cf = old_cf || old_al < 6;
    }
    // The 8086 compares with 9Fh when AF was set; the 286 always with 99h.
    if (old_al > (old_af && !kIs286 ? 0x9F : 0x99) || old_cf) {
        // AL = 9Ah with AF set and CF clear shows the two limits: the 286 gets here and ends with
        // 00h and CF, while the 8086 stops at A0h with CF clear.
        al = adjust(al, 0x60);
        cf = true;
    }
    c.r->set_al(al);
    // OF marks a change of sign in the direction the operation can overflow: from positive to
    // negative for DAA, from negative to positive for DAS.
    const bool of = subtract ? (old_al & 0x80) && !(al & 0x80) : !(old_al & 0x80) && (al & 0x80);
    c.lf.set<false>(al, cf, of, af);
    c.charge(kClocks<kIs286>.op[kOp]);
}

template <bool kIs286, std::uint8_t kOp>
void aaa_aas(Core& c, Bytes) {
    c.advance(1);
    const bool subtract = kOp == 0x3F;
    // Decided once, before AL changes, because the same answer later becomes both CF and AF.
    const bool adjust = (c.r->al() & 0x0F) > 9 || c.lf.af();
    if (adjust) {
        // On the 286 the 6 is applied to all of AX, so a carry out of AL reaches AH in addition to
        // the step of one. For AAA on 00FFh the 286 ends with 0205h and the 8086, which adjusts AL
        // alone, with 0105h.
        if (kIs286) {
            c.r->ax = static_cast<std::uint16_t>(subtract ? c.r->ax - 6 : c.r->ax + 6);
            c.r->set_ah(static_cast<std::uint8_t>(subtract ? c.r->ah() - 1 : c.r->ah() + 1));
        } else {
            c.r->set_al(static_cast<std::uint8_t>(subtract ? c.r->al() - 6 : c.r->al() + 6));
            c.r->set_ah(static_cast<std::uint8_t>(subtract ? c.r->ah() - 1 : c.r->ah() + 1));
        }
    }
    // The upper digit is cleared whether or not an adjustment took place.
    c.r->set_al(c.r->al() & 0x0F);
    c.lf.set<false>(c.r->al(), adjust, false, adjust);
    c.charge(kClocks<kIs286>.op[kOp]);
}

template <bool kIs286>
void aam(Core& c, Bytes b) {
    c.advance(2);
    const std::uint8_t base = byte_of(b, 1);
    // Charged ahead of the zero test, so that the time is counted even when the exception below
    // cuts the handler short.
    c.charge(kClocks<kIs286>.op[0xD4]);
    if (base == 0) {
        // The 8086 has set the flags of a zero result by the time it gives up.
        if (!kIs286) c.lf.set<false>(0, false, false, false);
        throw Exception{0, kIs286};
    }
    const std::uint8_t al = c.r->al();
    // AL is split into digits of the base held in the instruction: 53 with base 10 gives AH = 5
    // and AL = 3.
    c.r->set_ah(static_cast<std::uint8_t>(al / base));
    c.r->set_al(static_cast<std::uint8_t>(al % base));
    c.lf.set<false>(c.r->al(), false, false, false);
}

template <bool kIs286>
void aad(Core& c, Bytes b) {
    c.advance(2);
    const std::uint8_t base = byte_of(b, 1);
    // The reverse of AAM, with the base again taken from the instruction: AH = 5, AL = 3 and base
    // 10 give 50 + 3 = 53. Sums past 255 wrap to a byte.
    const std::uint32_t product = static_cast<std::uint32_t>(c.r->ah()) * base;
    const std::uint8_t al = c.r->al();
    // Flags as an 8-bit ADD of AL and AH x base leaves them.
    const std::uint32_t res = alu<false>(c, Add, al, product & 0xFF);
    // Writing the byte result to the whole of AX is what clears AH.
    c.r->ax = static_cast<std::uint16_t>(res & 0xFF);
    c.charge(kClocks<kIs286>.op[0xD5]);
}

template <bool kIs286>
void salc(Core& c, Bytes) {
    c.advance(1);
    // Spreads CF over AL and changes no flag.
    c.r->set_al(c.cf() ? 0xFF : 0x00);
    c.charge(kClocks<kIs286>.op[0xD6]);
}

template <bool kIs286>
void cbw(Core& c, Bytes) {
    c.advance(1);
    // Fills AH with AL's sign, so 80h becomes FF80h. Like CWD, it leaves the flags alone.
    c.r->ax = sign_extend8(c.r->al());
    c.charge(kClocks<kIs286>.op[0x98]);
}
template <bool kIs286>
void cwd(Core& c, Bytes) {
    c.advance(1);
    // DX becomes the sign of AX, which makes DX:AX the 32-bit dividend that a word IDIV expects.
    c.r->dx = (c.r->ax & 0x8000) ? 0xFFFF : 0x0000;
    c.charge(kClocks<kIs286>.op[0x99]);
}

// FE: INC/DEC byte; the other reg fields are undefined.
template <bool kIs286, unsigned kReg>
struct IncDecByteForm : GroupClocks<kIs286, Group::GFE_FF, kReg> {
    static constexpr bool kWide = false;
    static constexpr unsigned immediate(std::uint8_t) { return 0; }
    // rm_handler asks this before it advances, so on the 286 an undefined field goes to
    // invalid_opcode with the instruction not yet passed. On the 8086 it is not asked, and such a
    // field still takes its length and its clocks.
    static constexpr bool invalid_on_286(std::uint8_t) { return kReg > 1; }
    template <typename Rm>
    static void run(Core& c, Bytes, std::uint8_t, const Rm& rm) {
        // The 8086 does nothing with the others.
        if constexpr (kReg <= 1) rm.put(inc_dec<false>(c, rm.get(), kReg == 1));
    }
};
template <bool kIs286>
struct Group4 {
    template <unsigned kReg>
    using Form = IncDecByteForm<kIs286, kReg>;
};

// Indexed by reg field here and by AluOp in install_alu_row, so it must keep the order of that
// enumeration. The opcode table stores a pointer to these name arrays, not a copy, so they need
// static storage.
constexpr const char* kGroup1[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
// Reg field 6 has its own name in a trace, although shift() runs it as SHL.
constexpr const char* kShifts286[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "sal", "sar"};
constexpr const char* kShifts8086[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "setmo", "sar"};
constexpr const char* kGroup3[8] = {"test", "test", "not", "neg", "mul", "imul", "div", "idiv"};
constexpr const char* kGroup4[8] = {"inc",   "dec",   nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr};

template <bool kIs286, unsigned kOp>
void install_alu_row(OpcodeTable& t) {
    // A row covers six of its eight opcodes: for SUB, 28h to 2Dh. The last two are not ALU forms
    // and are left to other entries, such as DAS at 2Fh.
    const auto base = static_cast<std::uint8_t>(kOp * 8);
    const char* name = kGroup1[kOp];
    t.set(base + 0, kAluEbGb<kIs286, kOp>, name, Args::EbGb);
    t.set(base + 1, kAluEvGv<kIs286, kOp>, name, Args::EvGv);
    t.set(base + 2, kAluGbEb<kIs286, kOp>, name, Args::GbEb);
    t.set(base + 3, kAluGvEv<kIs286, kOp>, name, Args::GvEv);
    t.set(base + 4, alu_al_ib<kIs286, kOp>, name, Args::ALIb);
    t.set(base + 5, alu_ax_iv<kIs286, kOp>, name, Args::AXIv);
}

template <bool kIs286>
void install_alu_of(OpcodeTable& t) {
    install_alu_row<kIs286, Add>(t);
    install_alu_row<kIs286, Or>(t);
    install_alu_row<kIs286, Adc>(t);
    install_alu_row<kIs286, Sbb>(t);
    install_alu_row<kIs286, And>(t);
    install_alu_row<kIs286, Sub>(t);
    install_alu_row<kIs286, Xor>(t);
    install_alu_row<kIs286, Cmp>(t);
    t.set(0x27, decimal_adjust<kIs286, 0x27>, "daa", Args::None);
    t.set(0x2F, decimal_adjust<kIs286, 0x2F>, "das", Args::None);
    t.set(0x37, aaa_aas<kIs286, 0x37>, "aaa", Args::None);
    t.set(0x3F, aaa_aas<kIs286, 0x3F>, "aas", Args::None);
    // set_each passes the opcode as a type, so its value can be a template argument, and each of
    // the eight registers gets a handler of its own.
    set_each<0x40, 8>(
        t, [](auto op) { return inc_dec_reg<kIs286, decltype(op)::value>; }, "inc", Args::Reg16);
    set_each<0x48, 8>(
        t, [](auto op) { return inc_dec_reg<kIs286, decltype(op)::value>; }, "dec", Args::Reg16);
    // On the 8086 these two entries are not touched here and keep what the table already holds.
    // The same goes for C0h and C1h below.
    if constexpr (kIs286) {
        t.set(0x69, imul3<kIs286, false>, "imul", Args::GvEvIv);
        t.set(0x6B, imul3<kIs286, true>, "imul", Args::GvEvIb);
    }
    t.set_group(0x80, group1<kIs286, false, false, Group::G80>, kGroup1, Args::EbIb);
    t.set_group(0x81, group1<kIs286, true, false, Group::G81>, kGroup1, Args::EvIv);
    // 82h runs the same byte operation as 80h, but looks up its clocks under its own group.
    t.set_group(0x82, group1<kIs286, false, false, Group::G82>, kGroup1, Args::EbIb);
    t.set_group(0x83, group1<kIs286, true, true, Group::G83>, kGroup1, Args::EvIb);
    t.set(0x84, rm_handler<TestForm<kIs286, false>>, "test", Args::EbGb);
    t.set(0x85, rm_handler<TestForm<kIs286, true>>, "test", Args::EvGv);
    t.set(0xA8, test_al_ib<kIs286>, "test", Args::ALIb);
    t.set(0xA9, test_ax_iv<kIs286>, "test", Args::AXIv);
    t.set(0x98, cbw<kIs286>, "cbw", Args::None);
    t.set(0x99, cwd<kIs286>, "cwd", Args::None);
    const char* const* shifts = kIs286 ? kShifts286 : kShifts8086;
    if constexpr (kIs286) {
        t.set_group(0xC0, kShiftGroup<kIs286, false, Count::Imm, Group::GC0>, shifts, Args::EbIb);
        t.set_group(0xC1, kShiftGroup<kIs286, true, Count::Imm, Group::GC1>, shifts, Args::EvIb);
    }
    t.set_group(0xD0, kShiftGroup<kIs286, false, Count::One, Group::GD0>, shifts, Args::Eb1);
    t.set_group(0xD1, kShiftGroup<kIs286, true, Count::One, Group::GD1>, shifts, Args::Ev1);
    t.set_group(0xD2, kShiftGroup<kIs286, false, Count::CL, Group::GD2>, shifts, Args::EbCL);
    t.set_group(0xD3, kShiftGroup<kIs286, true, Count::CL, Group::GD3>, shifts, Args::EvCL);
    t.set(0xD4, aam<kIs286>, "aam", Args::Ib);
    t.set(0xD5, aad<kIs286>, "aad", Args::Ib);
    t.set(0xD6, salc<kIs286>, "salc", Args::None);
    t.set_group(0xF6, group_handler<Group3<kIs286, false, Group::GF6>>, kGroup3, Args::Eb);
    t.set_group(0xF7, group_handler<Group3<kIs286, true, Group::GF7>>, kGroup3, Args::Ev);
    t.set_group(0xFE, group_handler<Group4<kIs286>>, kGroup4, Args::Eb);
}

}  // namespace

// Turns the run-time model into a template argument once, while the table is built. Every model
// other than the 286 gets the 8086's handlers.
void install_alu(OpcodeTable& t, Model model) {
    if (model == Model::I80286)
        install_alu_of<true>(t);
    else
        install_alu_of<false>(t);
}

}  // namespace tsrdesk::cpu
