// The CPU register file: what machine code runs on, and what native routines receive from
// their caller and leave their results in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cpu/address.h"

namespace tsrdesk::cpu {

// Bits of the FLAGS register.
enum class Flag : std::uint16_t {
    Carry = 0x0001,
    Parity = 0x0004,
    Auxiliary = 0x0010,
    Zero = 0x0040,
    Sign = 0x0080,
    Trap = 0x0100,
    Interrupt = 0x0200,
    Direction = 0x0400,
    Overflow = 0x0800,
};

// A plain value: the 16-bit registers with accessors for the 8-bit halves. Aligned so that a
// copy (the machine keeps one per call, to restore on unwind) is two 16-byte moves.
struct alignas(16) Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0, sp = 0;
    // IP, CS and FLAGS lie in the order an interrupt leaves them on the stack, lowest address
    // first, so that a call moves them to and from the stack in one piece.
    std::uint16_t ip = 0;
    std::uint16_t cs = 0;
    std::uint16_t flags = 0x0002;  // bit 1 always reads as set on the 8086
    std::uint16_t ds = 0, es = 0, ss = 0;

    [[nodiscard]] std::uint8_t al() const { return low(ax); }
    [[nodiscard]] std::uint8_t ah() const { return high(ax); }
    [[nodiscard]] std::uint8_t bl() const { return low(bx); }
    [[nodiscard]] std::uint8_t bh() const { return high(bx); }
    [[nodiscard]] std::uint8_t cl() const { return low(cx); }
    [[nodiscard]] std::uint8_t ch() const { return high(cx); }
    [[nodiscard]] std::uint8_t dl() const { return low(dx); }
    [[nodiscard]] std::uint8_t dh() const { return high(dx); }

    void set_al(std::uint8_t v) { set_low(ax, v); }
    void set_ah(std::uint8_t v) { set_high(ax, v); }
    void set_bl(std::uint8_t v) { set_low(bx, v); }
    void set_bh(std::uint8_t v) { set_high(bx, v); }
    void set_cl(std::uint8_t v) { set_low(cx, v); }
    void set_ch(std::uint8_t v) { set_high(cx, v); }
    void set_dl(std::uint8_t v) { set_low(dx, v); }
    void set_dh(std::uint8_t v) { set_high(dx, v); }

    [[nodiscard]] bool flag(Flag f) const { return (flags & static_cast<std::uint16_t>(f)) != 0; }
    void set_flag(Flag f, bool on) {
        const auto bit = static_cast<std::uint16_t>(f);
        flags = static_cast<std::uint16_t>(on ? (flags | bit) : (flags & ~bit));
    }

    [[nodiscard]] FarPtr stack_top() const { return FarPtr{ss, sp}; }

    friend bool operator==(const Registers&, const Registers&) = default;

    static constexpr std::uint8_t low(std::uint16_t w) { return static_cast<std::uint8_t>(w); }
    static constexpr std::uint8_t high(std::uint16_t w) {
        return static_cast<std::uint8_t>(w >> 8);
    }
    static constexpr std::uint16_t word(std::uint8_t high_byte, std::uint8_t low_byte) {
        return static_cast<std::uint16_t>((high_byte << 8) | low_byte);
    }

  private:
    static void set_low(std::uint16_t& w, std::uint8_t v) {
        w = static_cast<std::uint16_t>((w & 0xFF00) | v);
    }
    static void set_high(std::uint16_t& w, std::uint8_t v) {
        w = static_cast<std::uint16_t>((w & 0x00FF) | (v << 8));
    }
};

// The sixteen-bit registers by their lower-case names, general registers first, then the
// segments, IP and FLAGS: for whatever reads or writes registers by name (scripts, test cases).
struct NamedWord {
    const char* name;
    std::uint16_t Registers::*field;
};
inline constexpr std::array<NamedWord, 14> kNamedWords = {{{"ax", &Registers::ax},
                                                           {"bx", &Registers::bx},
                                                           {"cx", &Registers::cx},
                                                           {"dx", &Registers::dx},
                                                           {"si", &Registers::si},
                                                           {"di", &Registers::di},
                                                           {"bp", &Registers::bp},
                                                           {"sp", &Registers::sp},
                                                           {"ds", &Registers::ds},
                                                           {"es", &Registers::es},
                                                           {"ss", &Registers::ss},
                                                           {"cs", &Registers::cs},
                                                           {"ip", &Registers::ip},
                                                           {"flags", &Registers::flags}}};

// "AX=1234 BX=... FLAGS=0202" for test failures and diagnostics.
std::string to_string(const Registers& r);

}  // namespace tsrdesk::cpu
