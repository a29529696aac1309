// The interpreter's working state and the small operations every instruction handler uses:
// the instruction's bytes, ModRM operands, memory and register access, the stack and the
// flags. Internal to cpu/: the handlers and the run loop include it; everyone else sees cpu.h.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cpu/address.h"
#include "cpu/bus.h"
#include "cpu/bytes.h"
#include "cpu/clock_tables.h"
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

// An instruction's first eight bytes as one little-endian word, read in one load: the opcode
// in the low byte. No instruction without prefixes is longer than six.
using Bytes = std::uint64_t;

[[nodiscard]] inline constexpr std::uint8_t byte_of(Bytes b, unsigned i) {
    return static_cast<std::uint8_t>(b >> (8 * i));
}
[[nodiscard]] inline constexpr std::uint16_t word_of(Bytes b, unsigned i) {
    return static_cast<std::uint16_t>(b >> (8 * i));
}

// A decoded ModRM operand: a register, or a memory address as segment and offset.
struct Operand {
    std::uint16_t seg = 0;
    std::uint16_t off = 0;
    std::uint8_t reg = 0;  // register number (ModRM rm field) when not memory
    bool mem = false;
    std::uint8_t length = 1;  // the ModRM byte and its displacement
    std::uint8_t ea = 0;      // the clocks of the address computation (the 286's are few)
};

// Segment register numbers as ModRM and the prefixes encode them.
inline constexpr int kES = 0, kCS = 1, kSS = 2, kDS = 3;

struct Core {
    static constexpr std::uint16_t Registers::*kWordRegs[8] = {
        &Registers::ax, &Registers::cx, &Registers::dx, &Registers::bx,
        &Registers::sp, &Registers::bp, &Registers::si, &Registers::di};
    static constexpr std::uint16_t Registers::*kSegRegs[4] = {&Registers::es, &Registers::cs,
                                                              &Registers::ss, &Registers::ds};
    static constexpr unsigned kHighByte = std::endian::native == std::endian::little ? 1 : 0;
    // Where each byte register lies in the register file: AL, CL, DL, BL, AH, CH, DH, BH.
    static constexpr std::uint8_t kByteOffset[8] = {
        offsetof(Registers, ax) + 1 - kHighByte, offsetof(Registers, cx) + 1 - kHighByte,
        offsetof(Registers, dx) + 1 - kHighByte, offsetof(Registers, bx) + 1 - kHighByte,
        offsetof(Registers, ax) + kHighByte,     offsetof(Registers, cx) + kHighByte,
        offsetof(Registers, dx) + kHighByte,     offsetof(Registers, bx) + kHighByte};
    // Where each segment register lies in the register file, by number.
    static constexpr std::uint8_t kSegOffset[4] = {offsetof(Registers, es), offsetof(Registers, cs),
                                                   offsetof(Registers, ss),
                                                   offsetof(Registers, ds)};

    // --- the state every instruction touches, together --------------------------------------
    Registers* r = nullptr;
    std::uint8_t* mem = nullptr;
    // The code segment's bytes: `code + ip` is CS:IP for every IP below `code_end`, whose
    // eight bytes lie in the segment and, with A20 off, below 1 MiB. 0 until worked out again
    // after CS, the A20 gate or the watched addresses change.
    const std::uint8_t* code = nullptr;
    std::uint32_t code_end = 0;
    // Some address of the code segment is watched: near jumps, calls and returns look there
    // too. True until worked out with the window.
    bool code_watched = true;
    std::uint32_t a20_mask = 0xFFFFF;
    // Time: the clocks left before the run loop attends to the bus, which every instruction
    // counts down, and the clock count at which they run out.
    std::int64_t budget = 0;
    std::int64_t deadline = 0;
    LazyFlags lf;

    // The prefixes of the instruction under way: set by the prefix handler, put back to
    // "none" once the instruction is over.
    struct Prefixes {
        std::uint8_t ds = kSegOffset[kDS];  // the segment of DS-relative operands
        std::uint8_t ss = kSegOffset[kSS];  // and of BP-relative ones (an override's)
        std::uint8_t rep = 0;               // 0, or the REP prefix F2h/F3h
        std::uint8_t ea_extra = 0;          // 8086: an override's clocks on the address
        bool prefixed = false;              // start_ip holds the first prefix's offset
    } pre;
    std::uint16_t start_ip = 0;        // a prefixed instruction's first prefix
    std::uint16_t last_prefix_ip = 0;  // its last prefix (where an interrupted 8086 REP resumes)

    Bus* bus = nullptr;
    const struct OpcodeTable* table = nullptr;
    std::uint8_t word_penalty = 0;  // the 8088's four clocks for each word on its bus
    bool is286 = true;
    Model model = Model::I80286;
    std::uint16_t flags_fixed = 0x0002;  // bits that always read 1: bit 1, and 12-15 on the 8086

    // The run.
    bool leave = false;  // control returned to the native caller: the run ends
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

    std::vector<std::uint8_t> watched;           // one bit per linear address: hand over to the bus
    std::vector<std::uint16_t> watched_in_page;  // how many of them in each 4 KiB
    const ClockTable* clocks = nullptr;          // the model's, for what is not a handler

    // --- time ---------------------------------------------------------------------------------
    // Clocks executed since the CPU was made.
    [[nodiscard]] std::int64_t executed() const { return deadline - budget; }
    void spend(std::int64_t amount) { budget -= amount; }
    // The run loop attends to the bus before the next instruction, or at clock count `at`.
    void attend_now() {
        deadline -= budget;
        budget = 0;
    }
    void attend_at(std::int64_t at) {
        budget = at - executed();
        deadline = at;
    }

    // --- registers ----------------------------------------------------------------------------
    std::uint16_t& reg16(unsigned n) { return r->*kWordRegs[n]; }
    std::uint8_t& reg8(unsigned n) { return reinterpret_cast<std::uint8_t*>(r)[kByteOffset[n]]; }
    [[nodiscard]] std::uint16_t sreg(unsigned n) const { return r->*kSegRegs[n & 3]; }
    void set_sreg(unsigned n, std::uint16_t v) {
        r->*kSegRegs[n & 3] = v;
        if ((n & 3) == kCS) code_moved();
    }
    [[nodiscard]] std::uint16_t seg_at(std::uint8_t offset) const {
        return *reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const char*>(r) + offset);
    }
    // The data segment of a memory operand: the prefix's, or DS.
    [[nodiscard]] std::uint16_t data_seg() const { return seg_at(pre.ds); }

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
    // A word of data at `seg:off`, whose physical address `a` is known. One that runs past
    // offset FFFFh wraps to the segment's start on the 8086 and raises interrupt 13 on the
    // 286; one at 0FFFFFh with A20 off wraps to 0.
    std::uint16_t read16_at(std::uint16_t seg, std::uint16_t off, std::uint32_t a) {
        spend(word_penalty);
        if (off == 0xFFFF || a == 0xFFFFF) [[unlikely]]
            return read16_split(seg, off, true);
        return load16(mem + a);
    }
    void write16_at(std::uint16_t seg, std::uint16_t off, std::uint32_t a, std::uint16_t v) {
        spend(word_penalty);
        if (off == 0xFFFF || a == 0xFFFFF) [[unlikely]]
            return write16_split(seg, off, v, true);
        store16(mem + a, v);
    }
    std::uint16_t read16(std::uint16_t seg, std::uint16_t off) {
        return read16_at(seg, off, phys(seg, off));
    }
    void write16(std::uint16_t seg, std::uint16_t off, std::uint16_t v) {
        write16_at(seg, off, phys(seg, off), v);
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
        spend(word_penalty);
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

    // --- the instruction's bytes --------------------------------------------------------------
    // The eight bytes at CS:ip, wrapping in the segment and at 1 MiB as the processor's
    // fetches do.
    Bytes fetch(std::uint32_t ip) {
        if (ip < code_end) [[likely]]
            return load_le64(code + ip);
        return fetch_slow(ip);
    }
    [[gnu::noinline]] Bytes fetch_slow(std::uint32_t ip);
    // CS, the A20 gate or the watched addresses have changed: the code window is worked out
    // again at the next fetch.
    void code_moved() {
        code_end = 0;
        code_watched = true;
    }

    // --- ModRM ----------------------------------------------------------------------------------
    // The memory operand of `m`: the ModRM byte (mod below 3) in its low byte, the
    // displacement after it.
    template <bool kIs286>
    [[gnu::always_inline]] Operand address(Bytes m) {
        const std::uint8_t modrm = byte_of(m, 0);
        const auto d8 = static_cast<std::uint16_t>(static_cast<std::int8_t>(byte_of(m, 1)));
        const std::uint16_t d16 = word_of(m, 1);
        Operand o;
        o.mem = true;
        std::uint32_t off;
        std::uint8_t seg = pre.ds;
        // One case for each mod and rm, each with its own displacement's length and clocks.
        switch (modrm & 0xC7) {
            case 0x00:
                o.ea = kClocks<kIs286>.ea[0][0];
                off = r->bx + r->si;
                break;
            case 0x01:
                o.ea = kClocks<kIs286>.ea[0][1];
                off = r->bx + r->di;
                break;
            case 0x02:
                o.ea = kClocks<kIs286>.ea[0][2];
                seg = pre.ss;
                off = r->bp + r->si;
                break;
            case 0x03:
                o.ea = kClocks<kIs286>.ea[0][3];
                seg = pre.ss;
                off = r->bp + r->di;
                break;
            case 0x04:
                o.ea = kClocks<kIs286>.ea[0][4];
                off = r->si;
                break;
            case 0x05:
                o.ea = kClocks<kIs286>.ea[0][5];
                off = r->di;
                break;
            case 0x06:
                o.ea = kClocks<kIs286>.ea[0][6];
                off = d16;
                o.length = 3;
                break;
            case 0x07:
                o.ea = kClocks<kIs286>.ea[0][7];
                off = r->bx;
                break;
            case 0x40:
                o.ea = kClocks<kIs286>.ea[1][0];
                off = r->bx + r->si + d8;
                o.length = 2;
                break;
            case 0x41:
                o.ea = kClocks<kIs286>.ea[1][1];
                off = r->bx + r->di + d8;
                o.length = 2;
                break;
            case 0x42:
                o.ea = kClocks<kIs286>.ea[1][2];
                seg = pre.ss;
                off = r->bp + r->si + d8;
                o.length = 2;
                break;
            case 0x43:
                o.ea = kClocks<kIs286>.ea[1][3];
                seg = pre.ss;
                off = r->bp + r->di + d8;
                o.length = 2;
                break;
            case 0x44:
                o.ea = kClocks<kIs286>.ea[1][4];
                off = r->si + d8;
                o.length = 2;
                break;
            case 0x45:
                o.ea = kClocks<kIs286>.ea[1][5];
                off = r->di + d8;
                o.length = 2;
                break;
            case 0x46:
                o.ea = kClocks<kIs286>.ea[1][6];
                seg = pre.ss;
                off = r->bp + d8;
                o.length = 2;
                break;
            case 0x47:
                o.ea = kClocks<kIs286>.ea[1][7];
                off = r->bx + d8;
                o.length = 2;
                break;
            case 0x80:
                o.ea = kClocks<kIs286>.ea[2][0];
                off = r->bx + r->si + d16;
                o.length = 3;
                break;
            case 0x81:
                o.ea = kClocks<kIs286>.ea[2][1];
                off = r->bx + r->di + d16;
                o.length = 3;
                break;
            case 0x82:
                o.ea = kClocks<kIs286>.ea[2][2];
                seg = pre.ss;
                off = r->bp + r->si + d16;
                o.length = 3;
                break;
            case 0x83:
                o.ea = kClocks<kIs286>.ea[2][3];
                seg = pre.ss;
                off = r->bp + r->di + d16;
                o.length = 3;
                break;
            case 0x84:
                o.ea = kClocks<kIs286>.ea[2][4];
                off = r->si + d16;
                o.length = 3;
                break;
            case 0x85:
                o.ea = kClocks<kIs286>.ea[2][5];
                off = r->di + d16;
                o.length = 3;
                break;
            case 0x86:
                o.ea = kClocks<kIs286>.ea[2][6];
                seg = pre.ss;
                off = r->bp + d16;
                o.length = 3;
                break;
            case 0x87:
                o.ea = kClocks<kIs286>.ea[2][7];
                off = r->bx + d16;
                o.length = 3;
                break;
            default:  // mod 3 names a register, not an address
                __builtin_unreachable();
        }
        o.seg = seg_at(seg);
        o.off = static_cast<std::uint16_t>(off);
        if constexpr (!kIs286) o.ea = static_cast<std::uint8_t>(o.ea + pre.ea_extra);
        return o;
    }
    // The r/m operand of `m` (as for address), a register or memory.
    template <bool kIs286>
    [[gnu::always_inline]] Operand decode(Bytes m) {
        const std::uint8_t modrm = byte_of(m, 0);
        if (modrm >= 0xC0) {
            Operand o;
            o.reg = modrm & 7;
            return o;
        }
        return address<kIs286>(m);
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
    void charge(const FormClocks& t, const Operand& o) { spend(o.mem ? t.mem + o.ea : t.reg); }
    void charge(const FormClocks& t) { spend(t.reg); }
    // Where the instruction under way began, prefixes included: asked before its handler has
    // moved IP.
    [[nodiscard]] std::uint16_t instruction_start() const {
        return pre.prefixed ? start_ip : r->ip;
    }
    // IP moved past an instruction of `length` bytes (prefixes aside).
    void advance(unsigned length) { r->ip = static_cast<std::uint16_t>(r->ip + length); }

    // --- flags ----------------------------------------------------------------------------------
    [[nodiscard]] bool cf() const { return lf.cf(); }
    [[nodiscard]] bool zf() const { return lf.zf(); }
    [[nodiscard]] bool sf() const { return lf.sf(); }
    [[nodiscard]] bool of() const { return lf.of(); }
    [[nodiscard]] bool pf() const { return lf.pf(); }
    // The FLAGS word made whole in the register file.
    std::uint16_t sync_flags() {
        r->flags = static_cast<std::uint16_t>((r->flags & ~kArithmeticFlags) | lf.word());
        return r->flags;
    }
    // The register file's FLAGS, changed by someone else, taken up again.
    void reload_flags() { lf.load(r->flags); }
    // FLAGS as PUSHF stores it: bits 12-15 read 1 on the 8086, 0 on the 286 in real mode.
    std::uint16_t flags_image() {
        return static_cast<std::uint16_t>((sync_flags() & kDefinedFlags) | flags_fixed);
    }
    // FLAGS as POPF loads them. IF or TF may have come on: the run loop looks at once.
    void load_flags(std::uint16_t v) {
        r->flags = static_cast<std::uint16_t>((v & kDefinedFlags) | flags_fixed);
        lf.load(r->flags);
        attend_now();
    }
    void set_flag(std::uint16_t bit, bool on) {
        r->flags = static_cast<std::uint16_t>(on ? (r->flags | bit) : (r->flags & ~bit));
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

    // --- control transfers ------------------------------------------------------------------
    [[nodiscard]] bool is_watched(std::uint32_t linear) const {
        return (watched[linear >> 3] >> (linear & 7)) & 1;
    }
    // Whether any address of the 64 KiB from `base` (wrapping as A20 has it) is watched.
    [[nodiscard]] bool watches_segment(std::uint32_t base) const;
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
        code_moved();
        arrived();
    }
    void jump_near(std::uint16_t ip) {
        r->ip = ip;
        if (code_watched) [[unlikely]]
            arrived();
    }

    // --- interrupts -----------------------------------------------------------------------------
    // INT n as the processor does it: FLAGS, CS and IP pushed, IF and TF cleared, CS:IP from the
    // vector (in the real-mode IDT the 286's LIDT may have moved).
    void interrupt(std::uint8_t n);
    // An exception raised part-way through the instruction that began at `start`.
    void raise(const Exception& e, std::uint16_t start);
    [[noreturn]] void fault(const std::string& what);
};

using Handler = void (*)(Core&, Bytes);

}  // namespace tsrdesk::cpu
