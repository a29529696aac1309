// Functions 12h and 14h: message boxes; the second saves the screen under its box and, when
// asked, beeps, waits for a key and puts the screen back.
#include "common/text_list.h"
#include "uiserv/bios_calls.h"
#include "uiserv/console.h"
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using platform::FarPtr;

// Writes `count` strings of the list at DS:SI, starting with string `first`, one per row from
// (DH + 1, DL + 2) with PutChar. Returns the row after the last one.
std::uint8_t WriteLines(Machine& m, const Registers& r, int first, int count) {
    FarPtr p{r.ds, r.si};
    for (int i = 0; i < first; ++i)
        p = common::read_list_string(m.memory(), p).next;
    auto row = static_cast<std::uint8_t>(r.dh() + 1);
    for (int i = 0; i < count; ++i, ++row) {
        bios::SetCursor(m, r, 0, Registers::word(row, static_cast<std::uint8_t>(r.dl() + 2)));
        const auto line = common::read_list_string(m.memory(), p);
        for (const char c : line.text)
            bios::Teletype(m, r, static_cast<std::uint8_t>(c));
        p = line.next;
    }
    return row;
}

struct TextSize {
    std::uint8_t width;    // widest string in bytes, the first included
    std::uint8_t strings;  // strings after the first
};

TextSize Measure(Machine& m, const Registers& r) {
    Registers text = r;
    text.di = 0xFFFF;
    MeasureText(m, text);
    return {text.ah(), text.ch()};
}

void DrawDoubleBox(Machine& m, const Registers& r, std::uint8_t page, std::uint8_t rows,
                   std::uint8_t width) {
    Registers box = r;
    box.ax = 0x0901;
    box.set_bh(page);
    box.cx = Registers::word(static_cast<std::uint8_t>(r.dh() + rows + 1),
                             static_cast<std::uint8_t>(r.dl() + width + 3));
    DrawBox(m, box);
}

void ClearBox(Machine& m, const Registers& r, std::uint8_t rows, std::uint8_t width) {
    Registers clear = r;
    clear.cx = Registers::word(rows, width);
    ClearBoxInterior(m, clear);
}

}  // namespace

// 12h: DS:SI = title and lines, DX = top-left corner, BH = page of the frame. A double frame
// with the title on its top edge and the lines inside; the area under it is not saved. The
// cursor stays at column DL + 2 of the row after the last line.
void ShowMessage(Machine& m, Registers& r) {
    const TextSize text = Measure(m, r);
    const std::uint8_t lines = text.strings;
    DrawDoubleBox(m, r, r.bh(), lines, text.width);
    Registers title = r;
    title.cx = static_cast<std::uint8_t>(text.width + 2);
    PutCentredTitle(m, title);
    ClearBox(m, r, lines, text.width);
    const std::uint8_t after = WriteLines(m, r, 1, lines);
    bios::SetCursor(m, r, 0, Registers::word(after, static_cast<std::uint8_t>(r.dl() + 2)));
}

// 14h: DS:SI = lines, DX = top-left corner, CX = 0000h to show the box and return, otherwise
// beep, wait for a key and put the screen back. The cursor ends where it was.
//
// saveArea holds 320 cells. A larger box is still drawn; only its rows that fit are saved,
// and when it is removed the rows that could not be saved are blanked (characters only), so
// nothing after saveArea is ever overwritten.
void ShowMessageWait(Machine& m, Registers& r) {
    Registers cursor = r;
    cursor.ax = 0x0300;
    cursor.bx = 0;
    m.interrupt(0x10, cursor);
    const std::uint16_t position = cursor.dx;

    const TextSize text = Measure(m, r);
    const auto strings = static_cast<std::uint8_t>(text.strings + 1);
    const platform::SegmentView data = m.segment(r.cs);
    const std::uint16_t topLeft = r.dx;
    const auto bottomRight = Registers::word(static_cast<std::uint8_t>(r.dh() + strings + 1),
                                             static_cast<std::uint8_t>(r.dl() + text.width + 3));
    data.set(layout::saveTopLeft, topLeft);
    data.set(layout::saveBottomRight, bottomRight);
    const int columns = text.width + 4;
    const int rows = strings + 2;
    const int savedRows = std::min(rows, layout::kSaveAreaBytes / 2 / columns);
    const auto rectRows = [&](int first, int count, std::uint8_t mode) {
        if (count <= 0) return;
        Registers copy = r;
        copy.ax = static_cast<std::uint16_t>(0x0800 | mode);
        copy.dx = Registers::word(static_cast<std::uint8_t>(r.dh() + first), r.dl());
        copy.cx = Registers::word(static_cast<std::uint8_t>(r.dh() + first + count - 1),
                                  Registers::low(bottomRight));
        copy.ds = r.cs;
        copy.si = layout::kSaveArea;
        SaveRestoreRect(m, copy);
    };
    rectRows(0, savedRows, 1);

    ClearBox(m, r, strings, text.width);
    DrawDoubleBox(m, r, 0, strings, text.width);
    WriteLines(m, r, 0, strings);
    if (r.cx != 0x0000) {
        Registers hide = r;
        hide.ax = 0x0F01;
        hide.bx = 0x0000;
        m.interrupt(0x61, hide);
        const std::uint8_t shapeCode = hide.bl();
        Registers beep = r;
        beep.ax = 0x1501;
        m.interrupt(0x61, beep);
        Registers key = r;
        key.ax = 0x0000;
        m.interrupt(0x16, key);
        rectRows(0, savedRows, 3);
        for (int row = savedRows; row < rows; ++row) {
            bios::SetCursor(m, r, 0,
                            Registers::word(static_cast<std::uint8_t>(r.dh() + row), r.dl()));
            bios::WriteChars(m, r, 0, ' ', static_cast<std::uint16_t>(columns));
        }
        Registers shape = r;
        shape.ax = 0x0F01;
        shape.bx = shapeCode;
        m.interrupt(0x61, shape);
    }
    bios::SetCursor(m, r, 0, position);
}

}  // namespace tsrdesk::uiserv
