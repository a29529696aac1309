// The arithmetic flags kept as the last result and its operands, computed only when read.
// Most results are never looked at (a MOV after an ADD); a conditional jump reads one flag.
#pragma once

#include <array>
#include <cstdint>

namespace tsrdesk::cpu {

inline constexpr std::uint16_t kCF = 0x0001, kPF = 0x0004, kAF = 0x0010, kZF = 0x0040, kSF = 0x0080,
                               kTF = 0x0100, kIF = 0x0200, kDF = 0x0400, kOF = 0x0800;
inline constexpr std::uint16_t kArithmeticFlags = kCF | kPF | kAF | kZF | kSF | kOF;
// The bits POPF can change; bit 1 always reads 1.
inline constexpr std::uint16_t kDefinedFlags = kArithmeticFlags | kTF | kIF | kDF;

// Parity flag of each byte value: set when the number of one bits is even.
inline constexpr std::array<std::uint8_t, 256> kParity = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned ones = 0;
        for (unsigned b = v; b; b >>= 1)
            ones += b & 1;
        t[v] = (ones % 2 == 0) ? kPF : 0;
    }
    return t;
}();

// What produced the last result, which decides how CF, OF and AF follow from it.
enum class FlagSource : std::uint8_t {
    Stored,  // the FLAGS word holds every flag
    Add,     // ADD, ADC: res = dst + src (+ carry), 17 or 9 bits kept
    Sub,     // SUB, SBB, CMP, NEG: res = dst - src (- borrow), as 32-bit unsigned
    Logic,   // AND, OR, XOR, TEST: CF = OF = 0
    Inc,     // INC: as Add with src 1, CF unchanged (in the FLAGS word)
    Dec,     // DEC: as Sub with src 1, CF unchanged
    Shift,   // SHL, SHR, SAR: CF, OF and AF in the FLAGS word, the rest from res
};

struct LazyFlags {
    std::uint32_t res = 0, dst = 0, src = 0;
    std::uint32_t sign = 0x80;  // the result's top bit: 80h or 8000h
    FlagSource source = FlagSource::Stored;

    [[nodiscard]] std::uint32_t mask() const { return sign * 2 - 1; }
    [[nodiscard]] std::uint32_t width_bit() const { return sign * 2; }

    [[nodiscard]] bool cf(std::uint16_t stored) const {
        switch (source) {
            case FlagSource::Add:
            case FlagSource::Sub:
                return (res & width_bit()) != 0;
            case FlagSource::Logic:
                return false;
            default:
                return (stored & kCF) != 0;
        }
    }
    [[nodiscard]] bool zf(std::uint16_t stored) const {
        return source == FlagSource::Stored ? (stored & kZF) != 0 : (res & mask()) == 0;
    }
    [[nodiscard]] bool sf(std::uint16_t stored) const {
        return source == FlagSource::Stored ? (stored & kSF) != 0 : (res & sign) != 0;
    }
    [[nodiscard]] bool pf(std::uint16_t stored) const {
        return source == FlagSource::Stored ? (stored & kPF) != 0 : kParity[res & 0xFF] != 0;
    }
    [[nodiscard]] bool of(std::uint16_t stored) const {
        switch (source) {
            case FlagSource::Add:
            case FlagSource::Inc:
                return ((~(dst ^ src) & (dst ^ res)) & sign) != 0;
            case FlagSource::Sub:
            case FlagSource::Dec:
                return (((dst ^ src) & (dst ^ res)) & sign) != 0;
            case FlagSource::Logic:
                return false;
            default:
                return (stored & kOF) != 0;
        }
    }
    [[nodiscard]] bool af(std::uint16_t stored) const {
        switch (source) {
            case FlagSource::Stored:
            case FlagSource::Shift:
                return (stored & kAF) != 0;
            case FlagSource::Logic:
                return false;
            default:
                return ((res ^ dst ^ src) & 0x10) != 0;
        }
    }

    // The FLAGS word with the arithmetic flags brought up to date.
    [[nodiscard]] std::uint16_t apply(std::uint16_t stored) const {
        if (source == FlagSource::Stored) return stored;
        std::uint16_t f = stored & static_cast<std::uint16_t>(~kArithmeticFlags);
        if (cf(stored)) f |= kCF;
        f |= kParity[res & 0xFF];
        if (af(stored)) f |= kAF;
        if ((res & mask()) == 0) f |= kZF;
        if (res & sign) f |= kSF;
        if (of(stored)) f |= kOF;
        return f;
    }
};

}  // namespace tsrdesk::cpu
