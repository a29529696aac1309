// The display's 16 colours (platform/vga_palette.h) in the terminal's palettes: the nearest
// xterm entries, the ANSI numbers and their brightness.
#pragma once

#include <cstdint>

#include "platform/vga_palette.h"

namespace tsrdesk::terminal {

using platform::Rgb;
using platform::vga_rgb;

// The entry of the xterm 256-colour palette nearest to PC colour `pc_color`, taken from the
// colour cube and the grey ramp (16-255) only: entries 0-15 look as the user's theme says.
std::uint8_t nearest_palette_index(int pc_color);

// The ANSI colour number 0-7 of a PC colour's low three bits (the PC orders blue, green, red;
// ANSI red, green, blue).
int ansi_index(int pc_color);

// Perceived brightness, 0-255.
int luminance(int pc_color);

}  // namespace tsrdesk::terminal
