// The hardware cursor's look from its start and end scan lines.
#pragma once

#include <cstdint>

namespace tsrdesk::terminal {

enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

// A CRTC cursor of `start` to `end` scan lines in cells `cell_height` lines high (8 on the
// colour adapter, 14 on the monochrome one). Bit 5 of the start line hides it; a start line
// after the end line wraps round the cell, as on the colour adapter. A cursor that covers
// half the cell or more is a block, a thinner one an underline, one that covers no line of
// the cell is hidden.
CursorShape cursor_shape(std::uint8_t start, std::uint8_t end, int cell_height);

}  // namespace tsrdesk::terminal
