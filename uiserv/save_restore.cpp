// Function 08h, SaveRestoreRect: copies a screen rectangle to a buffer and back, directly in
// text video memory.
#include "common/screen_rect.h"
#include "uiserv/bios_calls.h"
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using platform::FarPtr;

struct TextMemory {
    std::uint16_t segment;
    std::uint16_t rowBytes;
};

// The text memory of the current mode: B800h for modes 00h-03h, B000h for 07h and for every
// mode that has no text memory of its own (04h-06h, 08h and above). Rows are 80 bytes apart in
// the 40-column modes 00h and 01h, 160 in the others.
TextMemory LookUpVideoMode(Machine& m, const Registers& r) {
    const std::uint8_t mode = bios::VideoMode(m, r) & 0x7F;
    if (mode <= 0x01) return {0xB800, 80};
    if (mode <= 0x03) return {0xB800, 160};
    return {0xB000, 160};
}

}  // namespace

void SaveRestoreRect(Machine& m, Registers& r) {
    const std::uint8_t mode = r.al();
    if (mode > 3) return;
    const TextMemory text = LookUpVideoMode(m, r);
    m.segment(r.cs).set(layout::displaySegment, text.segment);
    const auto rect = common::ScreenRect::from_registers(r);
    const bool restore = mode >= 2;
    const bool attributes = (mode & 1) != 0;
    // Counts in 8 bits, as the registers hold them: at most 256 rows of 256 cells.
    const int rows = static_cast<std::uint8_t>(rect.bottom() - rect.top()) + 1;
    const int columns = static_cast<std::uint8_t>(rect.right() - rect.left()) + 1;
    platform::Memory& mem = m.memory();
    FarPtr buffer{r.ds, r.si};
    for (int row = 0; row < rows; ++row) {
        FarPtr cell{text.segment, static_cast<std::uint16_t>((rect.top() + row) * text.rowBytes +
                                                             rect.left() * 2)};
        for (int column = 0; column < columns; ++column, cell = cell.plus(2)) {
            for (int byte = 0; byte < (attributes ? 2 : 1); ++byte, buffer = buffer.plus(1)) {
                if (restore)
                    mem.write8(cell.plus(byte), mem.read8(buffer));
                else
                    mem.write8(buffer, mem.read8(cell.plus(byte)));
            }
        }
    }
    if (restore) {
        Registers notify = r;
        notify.ax = 0x1200;
        m.interrupt(0x61, notify);
    }
}

}  // namespace tsrdesk::uiserv
