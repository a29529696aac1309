// The string instructions MOVS, CMPS, SCAS, LODS, STOS, INS and OUTS, alone or repeated. A
// repeated one gives way to the bus between passes when something falls due, and resumes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpu/opcode_table.h"
#include "cpu/ops.h"

namespace tsrdesk::cpu {

std::uint16_t port_in16(Core& c, std::uint16_t port);
void port_out16(Core& c, std::uint16_t port, std::uint16_t v);

namespace {

enum StringOp : unsigned { Movs, Cmps, Scas, Lods, Stos, Ins, Outs };

// The passes of a forward REP MOVS or REP STOS that the CPU can make straight through host
// memory: none beyond the next deadline, and none whose access would run past offset FFFFh
// of its segment or, with A20 off, past 1 MiB (those go one at a time). The passes as they
// would be made one by one, clocks and all; true when the instruction is over or has broken
// off for the bus.
template <bool kIs286, StringOp kOp, bool kWide>
bool block_passes(Core& c, std::uint16_t src_seg, std::uint8_t per_pass) {
    constexpr std::uint32_t kSize = kWide ? 2 : 1;
    Registers& r = *c.r;
    if (r.cx == 0) return true;
    const std::int64_t cost = per_pass + (kWide ? c.word_penalty * (kOp == Movs ? 2 : 1) : 0);
    std::uint32_t n = r.cx;
    // The passes before the clocks run out: the last of them reaches the deadline.
    const std::int64_t in_time = c.budget <= 0 ? 1 : (c.budget - 1) / cost + 1;
    if (in_time < n) n = static_cast<std::uint32_t>(in_time);
    // Passes whose access lies whole inside the segment and the reachable memory.
    const auto room = [&](std::uint16_t seg, std::uint16_t off) -> std::uint32_t {
        if (off > 0x10000 - kSize) return 0;
        std::uint32_t k = (0x10000 - kSize - off) / kSize + 1;
        if (c.a20_mask == 0xFFFFF) {
            const std::uint32_t at = (static_cast<std::uint32_t>(seg) << 4) + off;
            if (at > 0xFFFFF) return 0;
            k = std::min(k, (0x100000 - at) / kSize);
        }
        return k;
    };
    n = std::min(n, room(r.es, r.di));
    if constexpr (kOp == Movs) n = std::min(n, room(src_seg, r.si));
    if (n == 0) return false;
    std::uint8_t* const to = c.mem + (static_cast<std::uint32_t>(r.es) << 4) + r.di;
    if constexpr (kOp == Movs) {
        // In order, one pass after another, as overlapping blocks need.
        const std::uint8_t* const from = c.mem + (static_cast<std::uint32_t>(src_seg) << 4) + r.si;
        for (std::uint32_t i = 0; i < n * kSize; i += kSize) {
            if constexpr (kWide)
                Core::store16(to + i, Core::load16(from + i));
            else
                to[i] = from[i];
        }
        r.si = static_cast<std::uint16_t>(r.si + n * kSize);
    } else if constexpr (kWide) {
        for (std::uint32_t i = 0; i < n * kSize; i += kSize)
            Core::store16(to + i, r.ax);
    } else {
        std::memset(to, r.al(), n);
    }
    r.di = static_cast<std::uint16_t>(r.di + n * kSize);
    r.cx = static_cast<std::uint16_t>(r.cx - n);
    c.spend(cost * n);
    if (r.cx == 0) return true;
    if (c.budget <= 0) {
        r.ip = c.start_ip;
        c.rep_resume = true;
        return true;
    }
    return false;
}

template <bool kIs286, StringOp kOp, bool kWide>
void string_op(Core& c, Bytes b) {
    c.advance(1);
    constexpr std::uint16_t kSize = kWide ? 2 : 1;
    const auto step =
        static_cast<std::uint16_t>((c.r->flags & kDF) ? -static_cast<int>(kSize) : kSize);
    const std::uint16_t src_seg = c.data_seg();
    // A word at offset FFFFh faults on the 286 once its index register has stepped past it;
    // a repeated one has counted CX down by `passes` (as the 286 does: one for a read, two
    // for a write, none for CMPS's first read).
    const auto check = [&](std::uint16_t& index, unsigned passes = 1) {
        if (kWide && kIs286 && index == 0xFFFF) {
            index = static_cast<std::uint16_t>(index + step);
            if (c.pre.rep != 0) c.r->cx = static_cast<std::uint16_t>(c.r->cx - passes);
            throw Exception{13, true};
        }
    };
    // One pass: what it moves, compares or loads, and the index registers after it.
    const auto pass = [&] {
        switch (kOp) {
            case Movs:
                if constexpr (kWide) {
                    check(c.r->si);
                    const std::uint16_t v = c.read16(src_seg, c.r->si);
                    c.r->si = static_cast<std::uint16_t>(c.r->si + step);
                    check(c.r->di, 2);
                    c.write16(c.r->es, c.r->di, v);
                } else {
                    c.write8(c.r->es, c.r->di, c.read8(src_seg, c.r->si));
                    c.r->si = static_cast<std::uint16_t>(c.r->si + step);
                }
                c.r->di = static_cast<std::uint16_t>(c.r->di + step);
                break;
            case Cmps:
                if constexpr (kWide) {
                    // The 286 reads the destination first.
                    check(c.r->di, 0);
                    const std::uint16_t b = c.read16(c.r->es, c.r->di);
                    c.r->di = static_cast<std::uint16_t>(c.r->di + step);
                    check(c.r->si, 1);
                    alu<true>(c, Cmp, c.read16(src_seg, c.r->si), b);
                    c.r->si = static_cast<std::uint16_t>(c.r->si + step);
                    break;
                } else {
                    alu<false>(c, Cmp, c.read8(src_seg, c.r->si), c.read8(c.r->es, c.r->di));
                    c.r->si = static_cast<std::uint16_t>(c.r->si + step);
                }
                c.r->di = static_cast<std::uint16_t>(c.r->di + step);
                break;
            case Scas:
                check(c.r->di);
                if constexpr (kWide)
                    alu<true>(c, Cmp, c.r->ax, c.read16(c.r->es, c.r->di));
                else
                    alu<false>(c, Cmp, c.r->al(), c.read8(c.r->es, c.r->di));
                c.r->di = static_cast<std::uint16_t>(c.r->di + step);
                break;
            case Lods:
                check(c.r->si);
                if constexpr (kWide)
                    c.r->ax = c.read16(src_seg, c.r->si);
                else
                    c.r->set_al(c.read8(src_seg, c.r->si));
                c.r->si = static_cast<std::uint16_t>(c.r->si + step);
                break;
            case Stos:
                check(c.r->di, 2);
                if constexpr (kWide)
                    c.write16(c.r->es, c.r->di, c.r->ax);
                else
                    c.write8(c.r->es, c.r->di, c.r->al());
                c.r->di = static_cast<std::uint16_t>(c.r->di + step);
                break;
            case Ins:
                check(c.r->di, 2);
                if constexpr (kWide)
                    c.write16(c.r->es, c.r->di, port_in16(c, c.r->dx));
                else
                    c.write8(c.r->es, c.r->di, c.bus->in8(c.r->dx));
                c.r->di = static_cast<std::uint16_t>(c.r->di + step);
                c.attend_now();
                break;
            default:
                check(c.r->si);
                if constexpr (kWide)
                    port_out16(c, c.r->dx, c.read16(src_seg, c.r->si));
                else
                    c.bus->out8(c.r->dx, c.read8(src_seg, c.r->si));
                c.r->si = static_cast<std::uint16_t>(c.r->si + step);
                c.attend_now();
                break;
        }
    };
    if (c.pre.rep == 0) {
        c.charge(kClocks<kIs286>.op[byte_of(b, 0)]);
        pass();
        return;
    }
    c.rep_resume = false;
    c.spend(kClocks<kIs286>.rep_start);
    const std::uint8_t per_pass = kClocks<kIs286>.rep_pass[kOp];
    if constexpr (kOp == Movs || kOp == Stos) {
        if ((c.r->flags & kDF) == 0 && block_passes<kIs286, kOp, kWide>(c, src_seg, per_pass))
            return;
    }
    while (c.r->cx != 0) {
        pass();
        c.r->cx = static_cast<std::uint16_t>(c.r->cx - 1);
        c.spend(per_pass);
        if constexpr (kOp == Cmps || kOp == Scas) {
            // REPE ends on a difference, REPNE on an equality.
            if (c.zf() != (c.pre.rep == 0xF3)) return;
        }
        if (c.r->cx != 0 && c.budget <= 0) [[unlikely]] {
            // Resumes from its first prefix once the bus has been attended to.
            c.r->ip = c.start_ip;
            c.rep_resume = true;
            return;
        }
    }
}

template <bool kIs286>
void install_strings_of(OpcodeTable& t) {
    if constexpr (kIs286) {
        t.set(0x6C, string_op<kIs286, Ins, false>, "insb", Args::StringB);
        t.set(0x6D, string_op<kIs286, Ins, true>, "insw", Args::StringW);
        t.set(0x6E, string_op<kIs286, Outs, false>, "outsb", Args::StringB);
        t.set(0x6F, string_op<kIs286, Outs, true>, "outsw", Args::StringW);
    }
    t.set(0xA4, string_op<kIs286, Movs, false>, "movsb", Args::StringB);
    t.set(0xA5, string_op<kIs286, Movs, true>, "movsw", Args::StringW);
    t.set(0xA6, string_op<kIs286, Cmps, false>, "cmpsb", Args::StringB);
    t.set(0xA7, string_op<kIs286, Cmps, true>, "cmpsw", Args::StringW);
    t.set(0xAA, string_op<kIs286, Stos, false>, "stosb", Args::StringB);
    t.set(0xAB, string_op<kIs286, Stos, true>, "stosw", Args::StringW);
    t.set(0xAC, string_op<kIs286, Lods, false>, "lodsb", Args::StringB);
    t.set(0xAD, string_op<kIs286, Lods, true>, "lodsw", Args::StringW);
    t.set(0xAE, string_op<kIs286, Scas, false>, "scasb", Args::StringB);
    t.set(0xAF, string_op<kIs286, Scas, true>, "scasw", Args::StringW);
}

}  // namespace

void install_strings(OpcodeTable& t, Model model) {
    if (model == Model::I80286)
        install_strings_of<true>(t);
    else
        install_strings_of<false>(t);
}

}  // namespace tsrdesk::cpu
