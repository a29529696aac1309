// Real-mode addresses: a segment:offset far pointer and the 20-bit linear address it names.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tsrdesk::cpu {

inline constexpr std::uint32_t kMemorySize = 1u << 20;  // 1 MiB of real-mode address space
// What a real-mode address reaches with the address line A20 enabled: FFFF:FFFF is 10FFEFh.
// The bus's memory holds this many bytes and one more, so that a word at the last address
// lies inside it too.
inline constexpr std::uint32_t kHighMemoryEnd = 0x10FFF0;
inline constexpr std::uint32_t kAddressSpaceBytes = 0x110000;

// A 20-bit physical address. Distinct from FarPtr so the two are never mixed up.
struct LinearAddress {
    std::uint32_t value = 0;  // always < kMemorySize

    constexpr LinearAddress() = default;
    constexpr explicit LinearAddress(std::uint32_t v) : value(v % kMemorySize) {}
    friend constexpr auto operator<=>(LinearAddress, LinearAddress) = default;
};

// segment:offset as a real-mode program holds it.
struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    // Linear address (segment x 16 + offset) modulo 2^20, as the 8086 computes it.
    [[nodiscard]] constexpr LinearAddress linear() const {
        return LinearAddress{(static_cast<std::uint32_t>(segment) << 4) + offset};
    }
    // The same segment with the offset moved by delta; offsets wrap at 64 KiB.
    [[nodiscard]] constexpr FarPtr plus(int delta) const {
        return FarPtr{segment, static_cast<std::uint16_t>(offset + delta)};
    }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// "F000:FFFE" style text for messages.
std::string to_string(FarPtr ptr);
// Upper-case hexadecimal with exactly `digits` digits and no suffix: hex(0x3F8, 4) == "03F8".
std::string hex(std::uint32_t value, int digits);

static_assert(FarPtr{0xFFFF, 0x0010}.linear().value == 0, "addresses wrap at 1 MiB");
static_assert(FarPtr{0x1234, 0xFFFF}.plus(1).offset == 0, "offsets wrap inside a segment");
static_assert((0xFFFFu << 4) + 0xFFFF + 1 == kHighMemoryEnd);

}  // namespace tsrdesk::cpu
