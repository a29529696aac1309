// Packed BCD: two decimal digits in one byte, as the real-time clock keeps dates and times.
#pragma once

#include <cstdint>

namespace tsrdesk::platform {

constexpr std::uint8_t to_bcd(int value) {
    return static_cast<std::uint8_t>(((value / 10 % 10) << 4) | (value % 10));
}
constexpr int from_bcd(std::uint8_t bcd) {
    return (bcd >> 4) * 10 + (bcd & 0x0F);
}
constexpr bool is_bcd(std::uint8_t bcd) {
    return (bcd >> 4) <= 9 && (bcd & 0x0F) <= 9;
}

static_assert(from_bcd(0x59) == 59 && to_bcd(59) == 0x59);

}  // namespace tsrdesk::platform
