// The arithmetic flags kept as the last result and its operands, computed only when read.
// Most results are never looked at (a MOV after an ADD); a conditional jump reads one flag.
//
// Every flag is a fixed function of four words, whatever instruction wrote them, so that
// reading one never asks what produced it:
//   res    the result sign-extended to 32 bits: ZF = its low 16 bits are zero, SF = bit 31,
//          PF = the parity of its low byte XOR bits 16-23 (the sign extension of a real result
//          is 00h or FFh there, which leaves the parity alone);
//   carry  CF when not zero (the bits of the result above its width);
//   a, b   the operands as the adder saw them, sign-extended: OF = bit 31 of (a^res)&(b^res),
//          the signed overflow of a + b; AF = bit 4 of a^b^res, the carry into bit 4.
// A subtraction dst - src is the addition dst + ~src + 1, so it keeps b = ~src for OF; bit 4
// of b stays as src's, since the borrow out of bit 3 is bit 4 of dst^src^res. Any FLAGS word
// can be put in this form (load), so POPF, SAHF and the instructions that set flags outright
// need no other state.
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

// b for a subtraction: ~src with bit 4 as src's.
inline constexpr std::uint32_t kSubtrahend = 0xFFFFFFEF;

template <bool kWide>
constexpr std::uint32_t sign_extend(std::uint32_t v) {
    if constexpr (kWide)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
    else
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v)));
}

struct LazyFlags {
    std::uint32_t res = 1;
    std::uint32_t a = 1, b = 1;
    std::uint32_t carry = 0;

    [[nodiscard]] bool cf() const { return carry != 0; }
    [[nodiscard]] bool zf() const { return (res & 0xFFFF) == 0; }
    [[nodiscard]] bool sf() const { return (res >> 31) != 0; }
    [[nodiscard]] bool pf() const { return kParity[(res ^ (res >> 16)) & 0xFF] != 0; }
    [[nodiscard]] bool of() const { return (((a ^ res) & (b ^ res)) >> 31) != 0; }
    [[nodiscard]] bool af() const { return ((a ^ b ^ res) & 0x10) != 0; }
    // SF != OF, the signed "less" of JL and JLE: bit 31 of res ^ ((a^res)&(b^res)).
    [[nodiscard]] bool less() const { return ((res ^ ((a ^ res) & (b ^ res))) >> 31) != 0; }

    // The arithmetic flags as FLAGS holds them.
    [[nodiscard]] std::uint16_t word() const {
        return static_cast<std::uint16_t>((cf() ? kCF : 0) | (pf() ? kPF : 0) | (af() ? kAF : 0) |
                                          (zf() ? kZF : 0) | (sf() ? kSF : 0) | (of() ? kOF : 0));
    }
    // The arithmetic flags of a FLAGS word, whatever their combination.
    void load(std::uint16_t flags) {
        // A low word of 0 for ZF, else 1 (odd parity); bit 16 evens or odds the parity as PF
        // asks; bit 31 is SF.
        std::uint32_t r = (flags & kZF) ? 0 : 1;
        const bool even = r == 0;
        if (even != ((flags & kPF) != 0)) r |= 0x10000;
        if (flags & kSF) r |= 0x80000000;
        res = r;
        a = b = (flags & kOF) ? ~r : r;
        if (flags & kAF) a ^= 0x10;  // bit 4 of res is clear
        carry = flags & kCF;
    }

    // The result of an addition dst + src (+ carry in): `sum` as computed from the operands
    // zero-extended, so that the bit above the width is the carry.
    template <bool kWide>
    std::uint32_t added(std::uint32_t dst, std::uint32_t src, std::uint32_t sum) {
        res = sign_extend<kWide>(sum);
        a = sign_extend<kWide>(dst);
        b = sign_extend<kWide>(src);
        carry = sum >> (kWide ? 16 : 8);
        return sum;
    }
    // The result of a subtraction dst - src (- borrow in), computed as 32-bit unsigned.
    template <bool kWide>
    std::uint32_t subtracted(std::uint32_t dst, std::uint32_t src, std::uint32_t diff) {
        res = sign_extend<kWide>(diff);
        a = sign_extend<kWide>(dst);
        b = sign_extend<kWide>(src) ^ kSubtrahend;
        carry = diff >> (kWide ? 16 : 8);
        return diff;
    }
    // AND, OR, XOR, TEST: CF, OF and AF clear.
    template <bool kWide>
    std::uint32_t logic(std::uint32_t v) {
        res = a = sign_extend<kWide>(v);
        b = 0;
        carry = 0;
        return v;
    }
    // INC and DEC: as an addition of 1 or a subtraction of 1, CF left as it is.
    template <bool kWide>
    std::uint32_t incremented(std::uint32_t dst) {
        const std::uint32_t sum = dst + 1;
        res = sign_extend<kWide>(sum);
        a = sign_extend<kWide>(dst);
        b = 1;
        return sum;
    }
    template <bool kWide>
    std::uint32_t decremented(std::uint32_t dst) {
        const std::uint32_t diff = dst - 1;
        res = sign_extend<kWide>(diff);
        a = sign_extend<kWide>(dst);
        b = 1 ^ kSubtrahend;
        return diff;
    }
    // SF, ZF and PF from a result; CF, OF and AF as given (shifts).
    template <bool kWide>
    void set(std::uint32_t result, bool cf, bool of, bool af) {
        res = sign_extend<kWide>(result);
        b = res ^ (of ? 0x80000000 : 0);
        a = b ^ ((res ^ (af ? 0x10 : 0)) & 0x10);
        carry = cf ? 1 : 0;
    }
};

}  // namespace tsrdesk::cpu
