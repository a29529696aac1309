// Counting the scan lines the cursor covers.
#include "terminal/cursor_shape.h"

namespace tsrdesk::terminal {

CursorShape cursor_shape(std::uint8_t start, std::uint8_t end, int cell_height) {
    if (start & 0x20) return CursorShape::Hidden;
    const int first = start & 0x1F;
    const int last = end & 0x1F;
    int covered = 0;
    for (int line = 0; line < cell_height; ++line) {
        const bool on =
            first <= last ? (line >= first && line <= last) : (line >= first || line <= last);
        covered += on ? 1 : 0;
    }
    if (covered == 0) return CursorShape::Hidden;
    return 2 * covered >= cell_height ? CursorShape::Block : CursorShape::Underline;
}

}  // namespace tsrdesk::terminal
