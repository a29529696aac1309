// The colours of the simulated display: the 16 a VGA's BIOS loads into its colour table for
// the text modes, the ones an attribute's 4-bit colour numbers name. The desk's terminal and
// the screen's pictures both show a colour as this table gives it.
#pragma once

#include <array>
#include <cstdint>

namespace tsrdesk::platform {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Indexed by the attribute's 4-bit colour: black, blue, green, cyan, red, magenta, brown,
// light grey, then their bright forms (dark grey to white). Brown is the one colour whose
// green is not the same level as its other channels.
inline constexpr std::array<Rgb, 16> kVgaTextPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The colour of PC colour number 0-15 (only its low four bits count).
constexpr Rgb vga_rgb(int pc_color) {
    return kVgaTextPalette[static_cast<std::size_t>(pc_color & 15)];
}

}  // namespace tsrdesk::platform
