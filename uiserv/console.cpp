// The console helpers: character output, cursor, blanking, titles, measuring, strings.
#include "uiserv/console.h"

#include <algorithm>

#include "common/caret_form.h"
#include "common/screen_rect.h"
#include "common/text_list.h"
#include "uiserv/bios_calls.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

using common::ScreenPos;
using platform::FarPtr;

void PutChar(Machine& m, const Registers& r) {
    bios::Teletype(m, r, r.al());
}

void SetCursor(Machine& m, const Registers& r) {
    bios::SetCursor(m, r, 0, r.dx);
}

void ClearBoxInterior(Machine& m, const Registers& r) {
    const auto corner = ScreenPos::from_word(r.dx);
    const auto cells = static_cast<std::uint16_t>(r.cl() + 2);
    for (int i = 0; i < r.ch(); ++i) {
        const ScreenPos at{static_cast<std::uint8_t>(corner.row + 1 + i),
                           static_cast<std::uint8_t>(corner.column + 1)};
        bios::SetCursor(m, r, 0, at.word());
        bios::WriteChars(m, r, 0, ' ', cells);
    }
}

void ClearRectInterior(Machine& m, const Registers& r) {
    const auto rect = common::ScreenRect::from_registers(r);
    const int width = rect.right() - rect.left() - 1;
    if (width <= 0) return;
    for (int row = rect.top() + 1; row < rect.bottom(); ++row) {
        const ScreenPos at{static_cast<std::uint8_t>(row),
                           static_cast<std::uint8_t>(rect.left() + 1)};
        bios::SetCursor(m, r, 0, at.word());
        bios::WriteChars(m, r, 0, ' ', static_cast<std::uint16_t>(width));
    }
}

void PutCentredTitle(Machine& m, Registers& r) {
    const auto title = common::read_list_string(m.memory(), FarPtr{r.ds, r.si});
    r.si = title.next.offset;
    r.set_bh(0x00);
    if (title.text.empty()) return;
    const auto len = static_cast<std::uint8_t>(title.text.size());
    std::uint8_t offset =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(r.cl() - len + 1) >> 1);
    if (offset == 0) offset = 1;
    const auto corner = ScreenPos::from_word(r.dx);
    bios::SetCursor(
        m, r, 0, ScreenPos{corner.row, static_cast<std::uint8_t>(corner.column + offset)}.word());
    bios::Teletype(m, r, ' ');
    for (const char c : title.text)
        bios::Teletype(m, r, static_cast<std::uint8_t>(c));
    bios::Teletype(m, r, ' ');
}

namespace {

// The largest of the widths, compared as signed 8-bit numbers.
std::uint8_t WidestSigned(const std::vector<std::string>& strings, bool display) {
    std::int8_t widest = 0;
    for (const auto& s : strings) {
        const int w = display ? common::display_width(s) : static_cast<int>(s.size());
        const auto w8 = static_cast<std::int8_t>(static_cast<std::uint8_t>(w));
        widest = std::max(widest, w8);
    }
    return static_cast<std::uint8_t>(widest);
}

}  // namespace

void MeasureText(Machine& m, Registers& r) {
    const auto first = common::read_text_list(m.memory(), FarPtr{r.ds, r.si}, true);
    const std::uint8_t firstWidth = WidestSigned(first, false);
    r.set_ch(static_cast<std::uint8_t>(first.empty() ? 0 : first.size() - 1));
    r.set_ah(firstWidth);
    if (r.di == 0xFFFF) {
        r.set_cl(firstWidth);
        return;
    }
    const auto second = common::read_text_list(m.memory(), FarPtr{r.es, r.di}, false);
    std::uint8_t secondWidth = 0;
    for (const auto& s : second)
        secondWidth = std::max(secondWidth, static_cast<std::uint8_t>(common::display_width(s)));
    r.set_al(secondWidth);
    r.set_cl(static_cast<std::uint8_t>(firstWidth + secondWidth + 1));
}

void DrawTitledBox(Machine& m, Registers& r) {
    Registers frame = r;
    frame.set_bh(0);
    DrawBox(m, frame);
    const auto title = common::read_list_string(m.memory(), FarPtr{r.ds, r.si});
    r.di = title.next.offset;
    if (title.text.empty()) return;
    const int len = static_cast<int>(title.text.size());
    const int inner = r.cl() - r.dl() - 1;
    const int shown = std::min(len + 2, inner);
    const auto column = static_cast<std::uint8_t>(r.dl() + 1 + ((inner - shown) >> 1));
    bios::SetCursor(m, r, 0, ScreenPos{r.dh(), column}.word());
    bios::Teletype(m, r, ' ');
    int cellsLeft = len;
    for (const char ch : title.text) {
        if (cellsLeft <= 0) break;
        const auto c = static_cast<std::uint8_t>(ch);
        if (common::is_control(c)) {
            bios::Teletype(m, r, '^');
            if (cellsLeft >= 2) bios::Teletype(m, r, common::caret_letter(c));
            cellsLeft -= 2;
        } else {
            bios::Teletype(m, r, c);
            cellsLeft -= 1;
        }
    }
    bios::Teletype(m, r, ' ');
}

void StrLen(Machine& m, Registers& r) {
    const auto s = common::read_list_string(m.memory(), FarPtr{r.es, r.di});
    r.ax = static_cast<std::uint16_t>(s.text.size());
    r.cx = r.ax;
}

void MoveBytes(Machine& m, Registers& r) {
    if (r.cx == 0 || r.si == r.di) return;
    platform::Memory& mem = m.memory();
    const FarPtr source{r.es, r.si}, destination{r.es, r.di};
    if (r.di < r.si) {
        for (int i = 0; i < r.cx; ++i)
            mem.write8(destination.plus(i), mem.read8(source.plus(i)));
    } else {
        for (int i = r.cx - 1; i >= 0; --i)
            mem.write8(destination.plus(i), mem.read8(source.plus(i)));
    }
}

bool FindWord(Machine& m, const Registers& r) {
    FarPtr p{r.es, r.di};
    for (int i = 0; i < 0x8000; ++i, p = p.plus(2)) {
        const std::uint16_t w = m.memory().read16(p);
        if (w == 0x0000) return i == 0;  // an empty list answers found
        if (w == r.ax) return true;
    }
    return false;
}

void MinSigned(Machine&, Registers& r) {
    r.ax = static_cast<std::uint16_t>(
        std::min(static_cast<std::int16_t>(r.ax), static_cast<std::int16_t>(r.bx)));
}

}  // namespace tsrdesk::uiserv
