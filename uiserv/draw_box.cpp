// Function 09h, DrawBox: a frame of box-drawing characters around a screen rectangle.
#include "common/frame_chars.h"
#include "common/screen_rect.h"
#include "uiserv/bios_calls.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using common::FrameChars;
using common::ScreenPos;

FrameChars FrameFor(Machine& m, const Registers& r) {
    if (r.al() == 0) return common::kSingleFrame;
    if (r.al() == 1) return common::kDoubleFrame;
    std::array<std::uint8_t, 6> bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[static_cast<std::size_t>(i)] =
            m.memory().read8(platform::FarPtr{r.es, static_cast<std::uint16_t>(r.bp + i)});
    return FrameChars::from_bytes(bytes);
}

}  // namespace

// The frame is written with teletype and write-character calls on page BH, in an order that
// never lets the cursor step past the last cell: the bottom-right corner is written without
// moving the cursor, so a frame ending in the screen's last cell does not scroll it. Its
// working values are locals of this call, so a frame drawn by an interrupt handler in the
// middle of another leaves both whole.
void DrawBox(Machine& m, Registers& r) {
    const auto rect = common::ScreenRect::from_registers(r);
    const auto inner = static_cast<std::int16_t>(r.cx - r.dx - 0x0101);
    // Fewer than two rows, or two rows without two columns; and (not a frame either) three or
    // more rows whose right column is not right of the left one.
    if (inner < 0 || rect.right() <= rect.left()) return;
    const std::uint8_t width = Registers::low(static_cast<std::uint16_t>(inner));
    const std::uint8_t height = Registers::high(static_cast<std::uint16_t>(inner));
    const FrameChars frame = FrameFor(m, r);
    const std::uint8_t page = r.bh();
    const auto at = [](int row, int column) {
        return ScreenPos{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)}.word();
    };

    bios::SetCursor(m, r, page, at(rect.top(), rect.left()));
    bios::TeletypeOn(m, r, page, frame.top_left);
    if (width > 0) bios::WriteChars(m, r, page, frame.horizontal, width);
    bios::SetCursor(m, r, page, at(rect.top(), rect.right()));
    bios::TeletypeOn(m, r, page, frame.top_right);
    for (int i = 1; i <= height; ++i) {
        bios::SetCursor(m, r, page, at(rect.top() + i, rect.left()));
        bios::TeletypeOn(m, r, page, frame.vertical);
        bios::SetCursor(m, r, page, at(rect.top() + i, rect.right()));
        bios::TeletypeOn(m, r, page, frame.vertical);
    }
    bios::SetCursor(m, r, page, at(rect.bottom(), rect.left()));
    bios::TeletypeOn(m, r, page, frame.bottom_left);
    if (width > 0) bios::WriteChars(m, r, page, frame.horizontal, width);
    bios::SetCursor(m, r, page, at(rect.bottom(), rect.right()));
    bios::WriteChars(m, r, page, frame.bottom_right, 1);
}

}  // namespace tsrdesk::uiserv
