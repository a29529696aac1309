// FrameChars: the six code page 437 bytes of a frame.
#pragma once

#include <array>
#include <cstdint>

namespace tsrdesk::common {

struct FrameChars {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;

    [[nodiscard]] std::array<std::uint8_t, 6> bytes() const {
        return {top_left, top_right, bottom_left, bottom_right, horizontal, vertical};
    }
    static FrameChars from_bytes(const std::array<std::uint8_t, 6>& b) {
        return {b[0], b[1], b[2], b[3], b[4], b[5]};
    }
};

inline constexpr FrameChars kSingleFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

}  // namespace tsrdesk::common
