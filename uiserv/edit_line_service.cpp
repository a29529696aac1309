// Function 01h, EditLine: entry (frame, title, prompt), the main loop with the application's
// key routine and deletion hook as real far calls, and the exit.
#include <algorithm>

#include "common/text_list.h"
#include "platform/bda.h"
#include "uiserv/bios_calls.h"
#include "uiserv/caret_text.h"
#include "uiserv/console.h"
#include "uiserv/field_block.h"
#include "uiserv/layout.h"
#include "uiserv/line_editor.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using platform::FarPtr;
namespace fb = field_block;

// The editor's view of the machine for one call. `caller` is the register file of the
// INT 60h call: DS:SI = the FieldBlock, ES = the caller's ES.
class MachinePort : public EditorPort {
  public:
    MachinePort(Machine& m, const Registers& caller)
        : m_(m),
          caller_(caller),
          block_(m.record(FarPtr{caller.ds, caller.si})),
          ui_(m.segment(caller.cs)) {}

    std::uint16_t NextKey() override {
        Registers call = caller_;
        m_.far_call(Far(fb::keySourceSegment, fb::keySourceOffset), call);
        return call.ax;
    }

    void BeforeDelete(std::uint16_t first, std::uint16_t count, bool atCursor) override {
        // The characters to go form a string of their own for the length of the call.
        const FarPtr after{TextSegment(), static_cast<std::uint16_t>(first + count)};
        const std::uint8_t saved = m_.memory().read8(after);
        m_.memory().write8(after, 0);
        Registers call = caller_;
        call.bx = first;
        call.ax = Registers::word(atCursor ? 0x01 : 0x00, static_cast<std::uint8_t>(count));
        try {
            m_.far_call(Far(fb::deleteHookSegment, fb::deleteHookOffset), call);
        } catch (...) {
            m_.memory().write8(after, saved);
            throw;
        }
        m_.memory().write8(after, saved);
    }

    bool InsertState() override { return (m_.memory().read8(FarPtr{0x0000, 0x0417}) & 0x80) != 0; }

    bool EndsEditing(std::uint16_t key) override {
        Registers find = caller_;
        find.es = block_.get(fb::endKeysSegment);
        find.di = block_.get(fb::endKeysOffset);
        find.ax = key;
        return FindWord(m_, find);
    }

    std::uint8_t EditorFlags() override { return ui_.get(layout::editorFlags); }
    void SetEditorFlags(std::uint8_t flags) override { ui_.set(layout::editorFlags, flags); }
    void MoveCursor(std::uint8_t row, std::uint8_t column) override {
        pastScreenEnd_ = false;
        bios::SetCursor(m_, caller_, 0, Registers::word(row, column));
    }
    // PutChar, but teletype output in the screen's last cell would scroll the whole screen:
    // that cell is written in place, and the cells after it lie off the screen.
    void PutChar(std::uint8_t ch) override {
        if (pastScreenEnd_) return;
        const platform::SegmentView bda = m_.segment(platform::bda::kSegment);
        const std::uint8_t page = bda.get(platform::bda::kActivePage);
        const std::uint16_t at = bda.get(platform::bda::cursor_position(page));
        const std::uint16_t lastCell =
            Registers::word(bda.get(platform::bda::kRowsMinusOne),
                            static_cast<std::uint8_t>(bda.get(platform::bda::kColumns) - 1));
        if (at != lastCell) return bios::Teletype(m_, caller_, ch);
        bios::WriteChars(m_, caller_, page, ch, 1);
        pastScreenEnd_ = true;
    }
    void ScreenChanged() override {
        Registers notice = caller_;
        notice.ax = 0x1200;
        m_.interrupt(0x61, notice);
    }

    [[nodiscard]] std::uint16_t TextSegment() const { return block_.get(fb::textSegment); }

  private:
    [[nodiscard]] FarPtr Far(platform::Field<std::uint16_t> segment,
                             platform::Field<std::uint16_t> offset) const {
        return FarPtr{block_.get(segment), block_.get(offset)};
    }

    Machine& m_;
    const Registers& caller_;
    platform::SegmentView block_;
    platform::SegmentView ui_;
    bool pastScreenEnd_ = false;  // the last cell written since the cursor was placed
};

// The frame with its title over the rectangle of the field; returns where the prompt starts.
std::uint16_t DrawFrame(Machine& m, const Registers& caller, std::uint8_t style) {
    const platform::SegmentView block = m.record(FarPtr{caller.ds, caller.si});
    Registers box = caller;
    box.set_al(style);
    box.es = block.get(fb::customFrameSegment);
    box.bp = block.get(fb::customFrameOffset);
    const std::uint8_t row = block.get(fb::row), column = block.get(fb::column),
                       width = block.get(fb::width);
    box.dx = Registers::word(row, column);
    box.cx = Registers::word(static_cast<std::uint8_t>(row + 2),
                             static_cast<std::uint8_t>(column + width - 1));
    box.ds = block.get(fb::frameTextsSegment);
    box.si = block.get(fb::frameTextsOffset);
    DrawTitledBox(m, box);
    return box.di;
}

}  // namespace

// 01h. DS:SI = FieldBlock, ES = handed to the application's routines. Out: AX = the key that
// ended the editing, or FFFFh for an emptied field. BX, CX, DX are not preserved.
void EditLine(Machine& m, Registers& r) {
    const platform::SegmentView block = m.record(FarPtr{r.ds, r.si});
    MachinePort port(m, r);
    EditSetup setup;
    setup.textSegment = block.get(fb::textSegment);
    setup.textStart = block.get(fb::textOffset);
    setup.cursorIndex = block.get(fb::cursorIndex);
    setup.maxLength = block.get(fb::maxLength);
    setup.options = block.get(fb::options);
    setup.initialKey = block.get(fb::initialKey);
    setup.windowColumn = block.get(fb::column);
    setup.windowRow = block.get(fb::row);
    setup.windowWidth = block.get(fb::width);
    const std::uint8_t style = block.get(fb::frameStyle);
    const bool framed = style != fb::kNoFrame && setup.windowWidth > 2;
    if (framed) {
        const std::uint16_t promptAt = DrawFrame(m, r, style);
        setup.windowColumn = static_cast<std::uint8_t>(setup.windowColumn + 1);
        setup.windowRow = static_cast<std::uint8_t>(setup.windowRow + 1);
        setup.windowWidth = static_cast<std::uint8_t>(setup.windowWidth - 2);
        const FarPtr prompt{block.get(fb::frameTextsSegment), promptAt};
        const auto promptLength =
            static_cast<int>(common::read_list_string(m.memory(), prompt).text.size());
        if (promptLength > 0 && setup.windowWidth >= 2) {
            const int n = std::min(promptLength, setup.windowWidth - 2);
            port.MoveCursor(setup.windowRow, setup.windowColumn);
            PutCaretText(m.memory(), prompt, n, false,
                         [&port](std::uint8_t c) { port.PutChar(c); });
            setup.windowColumn = static_cast<std::uint8_t>(setup.windowColumn + n);
            setup.windowWidth = static_cast<std::uint8_t>(setup.windowWidth - n);
        }
    }
    LineEditor editor(m.memory(), port, setup);
    std::optional<std::uint16_t> result;
    while (!result)
        result = editor.RunPass();
    if (framed) DrawFrame(m, r, 0x00);
    r.ax = *result;
}

}  // namespace tsrdesk::uiserv
