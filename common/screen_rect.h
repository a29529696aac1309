// ScreenRect: a rectangle of the text screen as it travels in registers, and screen positions
// as 16-bit words with the row in the high byte.
#pragma once

#include <cstdint>

#include "platform/registers.h"

namespace tsrdesk::common {

struct ScreenPos {
    std::uint8_t row = 0;
    std::uint8_t column = 0;

    [[nodiscard]] std::uint16_t word() const { return platform::Registers::word(row, column); }
    static ScreenPos from_word(std::uint16_t w) {
        return {platform::Registers::high(w), platform::Registers::low(w)};
    }
    friend bool operator==(ScreenPos, ScreenPos) = default;
};

// DH, DL = top row, left column; CH, CL = bottom row, right column; 0-based.
struct ScreenRect {
    ScreenPos top_left;
    ScreenPos bottom_right;

    static ScreenRect from_registers(const platform::Registers& r) {
        return {ScreenPos::from_word(r.dx), ScreenPos::from_word(r.cx)};
    }
    [[nodiscard]] std::uint8_t top() const { return top_left.row; }
    [[nodiscard]] std::uint8_t left() const { return top_left.column; }
    [[nodiscard]] std::uint8_t bottom() const { return bottom_right.row; }
    [[nodiscard]] std::uint8_t right() const { return bottom_right.column; }
};

}  // namespace tsrdesk::common
