// Display width and caret form: a control character 01h-1Fh shows as "^" and the character
// plus 40h, two cells; every other byte takes one cell.
#pragma once

#include <cstdint>
#include <string_view>

namespace tsrdesk::common {

constexpr bool is_control(std::uint8_t c) {
    return c >= 0x01 && c <= 0x1F;
}
constexpr int display_width(std::uint8_t c) {
    return is_control(c) ? 2 : 1;
}
// The character shown in the second cell of a control character.
constexpr std::uint8_t caret_letter(std::uint8_t c) {
    return static_cast<std::uint8_t>(c + 0x40);
}

constexpr int display_width(std::string_view text) {
    int width = 0;
    for (const char c : text)
        width += display_width(static_cast<std::uint8_t>(c));
    return width;
}

static_assert(display_width(std::string_view("a\x01z")) == 4);
static_assert(caret_letter(0x01) == 'A');

}  // namespace tsrdesk::common
