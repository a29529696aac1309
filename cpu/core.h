// The interpreter's working state and the small operations every instruction handler uses:
// fetching, ModRM operands, memory and register access, the stack and the flags. Internal to
// cpu/: the handlers and the run loop include it; everyone else sees cpu.h.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cpu/address.h"
#include "cpu/bus.h"
#include "cpu/bytes.h"
#include "cpu/clocks.h"
#include "cpu/lazy_flags.h"
#include "cpu/model.h"
#include "cpu/registers.h"

namespace tsrdesk::cpu {

// An interrupt that an instruction raises part-way (a divide error, an invalid opcode, a word
// at offset FFFFh on the 286): thrown out of the handler, entered by the run loop.
struct Exception {
    std::uint8_t vector;
    bool restart;  // push the faulting instruction's address, not the next one's
};

// A decoded ModRM operand: a register, or a memory address as segment and offset.
struct Operand {
    std::uint16_t seg = 0;
    std::uint16_t off = 0;
    std::uint8_t reg = 0;  // register number (ModRM rm field) when not memory
    bool mem = false;
};

inline constexpr std::int64_t kAttendNow = std::numeric_limits<std::int64_t>::min();

// Segment register numbers as ModRM and the prefixes encode them.
inline constexpr int kES = 0, kCS = 1, kSS = 2, kDS = 3;

struct Core {
    static constexpr std::uint16_t Registers::*kWordRegs[8] = {
        &Registers::ax, &Registers::cx, &Registers::dx, &Registers::bx,
        &Registers::sp, &Registers::bp, &Registers::si, &Registers::di};
    static constexpr std::uint16_t Registers::*kSegRegs[4] = {&Registers::es, &Registers::cs,
                                                              &Registers::ss, &Registers::ds};
    static constexpr unsigned kHighByte = std::endian::native == std::endian::little ? 1 : 0;

    Registers* r = nullptr;
    std::uint8_t* mem = nullptr;
    Bus* bus = nullptr;
    std::uint32_t a20_mask = 0xFFFFF;
    Model model = Model::I80286;
    bool is286 = true;
    std::uint16_t flags_fixed = 0x0002;  // bits that always read 1: bit 1, and 12-15 on the 8086
    std::uint8_t word_penalty = 0;       // the 8088's four clocks for each word on its bus
    const struct OpcodeTable* table = nullptr;

    LazyFlags lf;

    // The instruction under way: set in one store as each begins.
    struct Instruction {
        std::uint16_t start_ip = 0;     // its first byte, prefixes included
        std::int8_t seg_override = -1;  // -1, or the segment register number of a prefix
        std::uint8_t rep = 0;           // 0, or the REP prefix F2h/F3h
    } insn;
    std::uint16_t last_prefix_ip = 0;  // its last prefix (where an interrupted 8086 REP resumes)
    std::uint8_t ea_clocks = 0;        // 8086: the address computation of its memory operand

    // Time and the run.
    std::int64_t cycles = 0;   // clocks executed since the CPU was made
    std::int64_t stop_at = 0;  // the clock count at which the run loop attends to the bus
    bool leave = false;        // control returned to the native caller: the run ends
    bool halted = false;
    bool shadow = false;      // no interrupt before the next instruction (STI, MOV/POP SS)
    bool rep_resume = false;  // a REP string instruction broke off to let the bus attend
    bool trap_armed = false;  // TF was set as the last instruction began

    // 286 system state.
    std::uint16_t msw = 0xFFF0;
    std::uint32_t idt_base = 0;
    std::uint16_t idt_limit = 0x03FF;
    std::uint32_t gdt_base = 0;
    std::uint16_t gdt_limit = 0;

    std::vector<std::uint8_t> watched;  // one bit per linear address: hand over to the bus
    ClockTable clocks;                  // the model's, kept here to be one load away

    // --- registers ----------------------------------------------------------------------------
    std::uint16_t& reg16(unsigned n) { return r->*kWordRegs[n]; }
    std::uint8_t& reg8(unsigned n) {
        return reinterpret_cast<std::uint8_t*>(&(r->*kWordRegs[n & 3]))[(n >> 2) ^ (1 - kHighByte)];
    }
    std::uint16_t& sreg(unsigned n) { return r->*kSegRegs[n & 3]; }
    // The data segment of a memory operand: the prefix's, or DS.
    [[nodiscard]] std::uint16_t data_seg() const {
        return insn.seg_override >= 0 ? r->*kSegRegs[insn.seg_override] : r->ds;
    }

    // --- memory -------------------------------------------------------------------------------
    [[nodiscard]] std::uint32_t phys(std::uint16_t seg, std::uint16_t off) const {
        return ((static_cast<std::uint32_t>(seg) << 4) + off) & a20_mask;
    }
    static std::uint16_t load16(const std::uint8_t* p) { return load_le16(p); }
    static void store16(std::uint8_t* p, std::uint16_t v) { store_le16(p, v); }
    // A byte at a physical address that may lie beyond the memory (a 286 table base): open
    // bus there.
    [[nodiscard]] std::uint8_t read_phys8(std::uint32_t a) const {
        return a < kAddressSpaceBytes ? mem[a] : 0xFF;
    }
    [[nodiscard]] std::uint8_t read8(std::uint16_t seg, std::uint16_t off) const {
        return mem[phys(seg, off)];
    }
    void write8(std::uint16_t seg, std::uint16_t off, std::uint8_t v) { mem[phys(seg, off)] = v; }
    // A word of data. One that runs past offset FFFFh wraps to the segment's start on the
    // 8086 and raises interrupt 13 on the 286; one at 0FFFFFh with A20 off wraps to 0.
    std::uint16_t read16(std::uint16_t seg, std::uint16_t off) {
        cycles += word_penalty;
        const std::uint32_t a = phys(seg, off);
        if (off == 0xFFFF || a == 0xFFFFF) [[unlikely]]
            return read16_split(seg, off, true);
        return load16(mem + a);
    }
    void write16(std::uint16_t seg, std::uint16_t off, std::uint16_t v) {
        cycles += word_penalty;
        const std::uint32_t a = phys(seg, off);
        if (off == 0xFFFF || a == 0xFFFFF) [[unlikely]]
            return write16_split(seg, off, v, true);
        store16(mem + a, v);
    }
    // Out of line: the rare words that wrap (or fault), kept off the handlers' fast paths.
    [[gnu::noinline, gnu::cold]] std::uint16_t read16_split(std::uint16_t seg, std::uint16_t off,
                                                            bool checked);
    [[gnu::noinline, gnu::cold]] void write16_split(std::uint16_t seg, std::uint16_t off,
                                                    std::uint16_t v, bool checked);
    // Stack words: as other words, a word at offset FFFFh faults on the 286 (before SP moves,
    // so the instruction can restart); interrupt entry pushes without that check.
    std::uint16_t stack_read(std::uint16_t off) { return read16(r->ss, off); }
    void stack_write(std::uint16_t off, std::uint16_t v, bool checked = true) {
        cycles += word_penalty;
        const std::uint32_t a = phys(r->ss, off);
        if (off == 0xFFFF || a == 0xFFFFF) [[unlikely]]
            return write16_split(r->ss, off, v, checked);
        store16(mem + a, v);
    }
    void push16(std::uint16_t v) {
        const auto sp = static_cast<std::uint16_t>(r->sp - 2);
        stack_write(sp, v);
        r->sp = sp;
    }
    void push16_unchecked(std::uint16_t v) {
        r->sp = static_cast<std::uint16_t>(r->sp - 2);
        stack_write(r->sp, v, false);
    }
    std::uint16_t pop16() {
        const std::uint16_t v = stack_read(r->sp);
        r->sp = static_cast<std::uint16_t>(r->sp + 2);
        return v;
    }

    // --- fetching -----------------------------------------------------------------------------
    std::uint8_t fetch8() {
        const std::uint8_t b = mem[phys(r->cs, r->ip)];
        r->ip = static_cast<std::uint16_t>(r->ip + 1);
        return b;
    }
    std::uint16_t fetch16() {
        const std::uint16_t ip = r->ip;
        const std::uint32_t a = phys(r->cs, ip);
        r->ip = static_cast<std::uint16_t>(ip + 2);
        if (ip == 0xFFFF || a == 0xFFFFF) [[unlikely]]
            return read16_split(r->cs, ip, false);
        return load16(mem + a);
    }

    // --- ModRM ----------------------------------------------------------------------------------
    [[gnu::always_inline]] Operand decode(std::uint8_t modrm) {
        Operand o;
        const unsigned mod = modrm >> 6;
        const unsigned rm = modrm & 7;
        if (mod == 3) {
            o.reg = static_cast<std::uint8_t>(rm);
            return o;
        }
        o.mem = true;
        std::uint16_t off = 0;
        int seg = kDS;
        switch (rm) {
            case 0:
                off = static_cast<std::uint16_t>(r->bx + r->si);
                break;
            case 1:
                off = static_cast<std::uint16_t>(r->bx + r->di);
                break;
            case 2:
                off = static_cast<std::uint16_t>(r->bp + r->si);
                seg = kSS;
                break;
            case 3:
                off = static_cast<std::uint16_t>(r->bp + r->di);
                seg = kSS;
                break;
            case 4:
                off = r->si;
                break;
            case 5:
                off = r->di;
                break;
            case 6:
                if (mod == 0) {
                    off = fetch16();
                } else {
                    off = r->bp;
                    seg = kSS;
                }
                break;
            default:
                off = r->bx;
                break;
        }
        if (mod == 1)
            off = static_cast<std::uint16_t>(off + static_cast<std::int8_t>(fetch8()));
        else if (mod == 2)
            off = static_cast<std::uint16_t>(off + fetch16());
        ea_clocks = clocks.ea[mod][rm];
        if (insn.seg_override >= 0) {
            seg = insn.seg_override;
            ea_clocks = static_cast<std::uint8_t>(ea_clocks + clocks.segment_override_ea);
        }
        o.seg = r->*kSegRegs[seg];
        o.off = off;
        return o;
    }

    std::uint8_t get8(const Operand& o) { return o.mem ? read8(o.seg, o.off) : reg8(o.reg); }
    std::uint16_t get16(const Operand& o) { return o.mem ? read16(o.seg, o.off) : reg16(o.reg); }
    void put8(const Operand& o, std::uint8_t v) {
        if (o.mem)
            write8(o.seg, o.off, v);
        else
            reg8(o.reg) = v;
    }
    void put16(const Operand& o, std::uint16_t v) {
        if (o.mem)
            write16(o.seg, o.off, v);
        else
            reg16(o.reg) = v;
    }

    // The clocks of a form: the register form, or the memory form and its address computation.
    void charge(const FormClocks& t, const Operand& o) {
        cycles += o.mem ? t.mem + ea_clocks : t.reg;
    }
    void charge(const FormClocks& t) { cycles += t.reg; }

    // --- flags ----------------------------------------------------------------------------------
    [[nodiscard]] bool cf() const { return lf.cf(r->flags); }
    [[nodiscard]] bool zf() const { return lf.zf(r->flags); }
    [[nodiscard]] bool sf() const { return lf.sf(r->flags); }
    [[nodiscard]] bool of() const { return lf.of(r->flags); }
    [[nodiscard]] bool pf() const { return lf.pf(r->flags); }
    // The FLAGS word made whole in the register file.
    std::uint16_t sync_flags() {
        r->flags = lf.apply(r->flags);
        lf.source = FlagSource::Stored;
        return r->flags;
    }
    // FLAGS as PUSHF stores it: bits 12-15 read 1 on the 8086, 0 on the 286 in real mode.
    std::uint16_t flags_image() {
        return static_cast<std::uint16_t>((sync_flags() & kDefinedFlags) | flags_fixed);
    }
    // FLAGS as POPF loads them. IF or TF may have come on: the run loop looks at once.
    void load_flags(std::uint16_t v) {
        lf.source = FlagSource::Stored;
        r->flags = static_cast<std::uint16_t>((v & kDefinedFlags) | flags_fixed);
        stop_at = kAttendNow;
    }
    void set_flag(std::uint16_t bit, bool on) {
        r->flags = static_cast<std::uint16_t>(on ? (r->flags | bit) : (r->flags & ~bit));
    }
    // Sets the arithmetic flags from scratch (shifts, multiplies, adjusts): the others stay.
    void set_arith(std::uint16_t f) {
        lf.source = FlagSource::Stored;
        r->flags = static_cast<std::uint16_t>((r->flags & ~kArithmeticFlags) | f);
    }
    // SF, ZF and PF of a result, as most instructions set them.
    static std::uint16_t szp8(std::uint32_t v) {
        v &= 0xFF;
        return static_cast<std::uint16_t>(kParity[v] | (v == 0 ? kZF : 0) | (v & 0x80 ? kSF : 0));
    }
    static std::uint16_t szp16(std::uint32_t v) {
        v &= 0xFFFF;
        return static_cast<std::uint16_t>(kParity[v & 0xFF] | (v == 0 ? kZF : 0) |
                                          (v & 0x8000 ? kSF : 0));
    }
    void set_lazy(FlagSource source, std::uint32_t res, std::uint32_t dst, std::uint32_t src,
                  std::uint32_t sign) {
        lf.res = res;
        lf.dst = dst;
        lf.src = src;
        lf.sign = sign;
        lf.source = source;
    }

    // --- control transfers ------------------------------------------------------------------
    [[nodiscard]] bool is_watched(std::uint32_t linear) const {
        return (watched[linear >> 3] >> (linear & 7)) & 1;
    }
    // CS:IP has just been changed by a jump, call, return or interrupt: if a native routine
    // lives there (or the code returns to its native caller), the bus takes over.
    void arrived() {
        const std::uint32_t a = phys(r->cs, r->ip);
        if (is_watched(a)) [[unlikely]]
            land(a);
    }
    void land(std::uint32_t linear);
    void jump_far(std::uint16_t cs, std::uint16_t ip) {
        r->cs = cs;
        r->ip = ip;
        arrived();
    }
    void jump_near(std::uint16_t ip) {
        r->ip = ip;
        arrived();
    }

    // --- interrupts -----------------------------------------------------------------------------
    // INT n as the processor does it: FLAGS, CS and IP pushed, IF and TF cleared, CS:IP from the
    // vector (in the real-mode IDT the 286's LIDT may have moved).
    void interrupt(std::uint8_t n);
    // An exception raised part-way through the instruction that began at start_ip.
    void raise(const Exception& e);
    [[noreturn]] void fault(const std::string& what);
    // "invalid opcode 0F FF at 1234:0100" style: the instruction under way and its address.
    [[nodiscard]] std::string describe_current() const;
};

using Handler = void (*)(Core&, std::uint8_t opcode);

}  // namespace tsrdesk::cpu
