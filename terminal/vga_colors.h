// The 16 colours of a PC text attribute, and their nearest forms in the terminal palettes.
#pragma once

#include <cstdint>

#include "picture/indexed_image.h"

namespace tsrdesk::terminal {

using Rgb = picture::Rgb;

// The VGA's RGB of PC colour 0-15 (0 black, 1 blue, ... 6 brown, 7 light grey, 15 white), the
// same table the screen's pictures are drawn with.
Rgb vga_rgb(int pc_color);

// The entry of the xterm 256-colour palette nearest to PC colour `pc_color`, taken from the
// colour cube and the grey ramp (16-255) only: entries 0-15 look as the user's theme says.
std::uint8_t nearest_palette_index(int pc_color);

// The ANSI colour number 0-7 of a PC colour's low three bits (the PC orders blue, green, red;
// ANSI red, green, blue).
int ansi_index(int pc_color);

// Perceived brightness, 0-255.
int luminance(int pc_color);

}  // namespace tsrdesk::terminal
