// Function 13h, AskYesNo, and PromptInput, the small input dialog it asks through.
#include <algorithm>
#include <string>
#include <vector>

#include "common/text_list.h"
#include "uiserv/bios_calls.h"
#include "uiserv/console.h"
#include "uiserv/field_block.h"
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using platform::FarPtr;
namespace fb = field_block;

constexpr std::uint16_t kEsc = 0x001B;
constexpr std::uint16_t kEnter = 0x000D;
// Stack room for the FieldBlock and the end-key list of one PromptInput call.
constexpr std::uint16_t kFrameBytes = 0x30;
constexpr std::uint16_t kEndKeysAt = fb::kSize + 1;
// The widest box: the screen's 80 columns. Its frame corners and the blanks either side of the
// title leave 76 cells for the title.
constexpr int kMaxBoxWidth = 80;
constexpr int kTitleFrameCells = 4;
// The most of a prompt that the widest box shows: its window less the two cells the editor
// keeps for the input.
constexpr std::size_t kMaxPromptBytes = kMaxBoxWidth - 2 - 2;

// The FieldBlock of the prompt's input field, on the caller's stack at SS:`block`, with the
// title and the prompt at `texts`.
void BuildField(Machine& m, const Registers& r, std::uint16_t block, std::uint8_t width,
                FarPtr texts) {
    const platform::SegmentView b = m.record(FarPtr{r.ss, block});
    for (std::uint16_t i = 0; i < kFrameBytes; ++i)
        m.memory().write8(FarPtr{r.ss, static_cast<std::uint16_t>(block + i)}, 0);
    b.set(fb::textOffset, r.di);
    b.set(fb::textSegment, r.es);
    b.set(fb::maxLength, std::uint16_t{r.cl()});
    b.set(fb::column, r.dl());
    b.set(fb::row, r.dh());
    b.set(fb::frameTextsOffset, texts.offset);
    b.set(fb::frameTextsSegment, texts.segment);
    b.set(fb::endKeysOffset, static_cast<std::uint16_t>(block + kEndKeysAt));
    b.set(fb::endKeysSegment, r.ss);
    b.set(fb::keySourceOffset, layout::kPromptKeySourceEntry);
    b.set(fb::keySourceSegment, r.cs);
    b.set(fb::width, width);
    b.set(fb::frameStyle, std::uint8_t{0x01});
    b.set(fb::deleteHookOffset, layout::kPromptDeleteHookEntry);
    b.set(fb::deleteHookSegment, r.cs);
    m.memory().write16(FarPtr{r.ss, static_cast<std::uint16_t>(block + kEndKeysAt)}, kEnter);
    m.memory().write16(FarPtr{r.ss, static_cast<std::uint16_t>(block + kEndKeysAt + 2)}, kEsc);
}

void SaveOrRestore(Machine& m, const Registers& r, std::uint8_t mode, std::uint8_t width) {
    Registers copy = r;
    copy.ax = static_cast<std::uint16_t>(0x0800 | mode);
    copy.cx = Registers::word(static_cast<std::uint8_t>(r.dh() + 2),
                              static_cast<std::uint8_t>(r.dl() + width - 1));
    copy.ds = r.cs;
    copy.si = layout::kPromptSaveArea;
    SaveRestoreRect(m, copy);
}

}  // namespace

// The key source of PromptInput's field: the BIOS keyboard, its keys in the line editor's
// codes (a character as 00xxh, an extended key as 0100h + its scan code).
void PromptKeySource(Machine& m, Registers& r) {
    Registers key = r;
    key.ax = 0x0000;
    m.interrupt(0x16, key);
    const std::uint8_t ch = key.al();
    r.ax = (ch == 0x00 || ch == 0xE0) ? static_cast<std::uint16_t>(0x0100 | key.ah()) : ch;
}

// PromptInput. DS:SI = a title and a prompt, ES:DI = the answer buffer, CL = characters to
// accept, DX = top-left corner of the box. A double-framed box of three rows with the title on
// its top edge, the prompt, and an input field of CL characters edited with EditLine from the
// BIOS keyboard until Enter or Esc. The box is wide enough for the title too, up to the
// screen's width, and a title longer than the widest box holds is cut to it, so that nothing is
// drawn outside the area saved. The screen under the box comes back afterwards and the answer
// stays zero-terminated in the buffer. AX = the key that ended the input (001Bh Esc).
void PromptInput(Machine& m, Registers& r) {
    const auto title = common::read_list_string(m.memory(), FarPtr{r.ds, r.si});
    const auto prompt = common::read_list_string(m.memory(), title.next, kMaxPromptBytes);
    // Frame edges, the prompt, the characters and one cell for the cursor after them; and the
    // frame edges and the title with a blank on each side.
    const int forInput = 2 + static_cast<int>(prompt.text.size()) + r.cl() + 1;
    const int forTitle =
        title.text.empty() ? 0 : static_cast<int>(title.text.size()) + kTitleFrameCells;
    const int width = std::min(kMaxBoxWidth, std::max(forInput, forTitle));
    const auto boxWidth = static_cast<std::uint8_t>(std::max(width, 4));
    const std::size_t titleRoom = static_cast<std::size_t>(boxWidth - kTitleFrameCells);
    Registers cursor = r;
    cursor.ax = 0x0300;
    cursor.bx = 0;
    m.interrupt(0x10, cursor);
    SaveOrRestore(m, r, 1, boxWidth);
    m.memory().write8(FarPtr{r.es, r.di}, 0);

    Registers edit = r;
    // A title too long for the box goes to the field, cut, with the prompt after it: a copy
    // on the stack below the FieldBlock's frame.
    const bool cut = title.text.size() > titleRoom;
    const std::uint16_t copyBytes =
        cut ? static_cast<std::uint16_t>(titleRoom + 1 + prompt.text.size() + 1) : 0;
    edit.sp = static_cast<std::uint16_t>(r.sp - kFrameBytes - copyBytes);
    const std::uint16_t block = edit.sp;
    FarPtr texts{r.ds, r.si};
    if (cut) {
        texts = FarPtr{r.ss, static_cast<std::uint16_t>(block + kFrameBytes)};
        std::string copy = title.text.substr(0, titleRoom);
        copy.push_back('\0');
        copy += prompt.text;
        copy.push_back('\0');
        m.memory().write_bytes(texts, std::vector<std::uint8_t>(copy.begin(), copy.end()));
    }
    BuildField(m, r, block, boxWidth, texts);
    edit.ax = 0x0100;
    edit.ds = r.ss;
    edit.si = block;
    EditLine(m, edit);

    SaveOrRestore(m, r, 3, boxWidth);
    bios::SetCursor(m, r, 0, cursor.dx);
    r.ax = edit.ax;
}

// 13h. DS:SI = a title and a prompt, or SI = FFFFh for the built-in question; DX = where the
// question box stands. Asks until the answer is Y or N (either case) or Esc. AX = 0001h yes,
// 0000h no, FFFFh Esc.
void AskYesNo(Machine& m, Registers& r) {
    Registers ask = r;
    if (ask.si == 0xFFFF) {
        ask.ds = r.cs;
        ask.si = layout::kBuiltInQuestion;
    }
    ask.es = r.cs;
    ask.di = layout::kAnswerBuffer;
    ask.set_cl(0x01);
    for (;;) {
        Registers input = ask;
        input.set_ah(0x11);
        PromptInput(m, input);
        if (input.ax == kEsc) {
            r.ax = 0xFFFF;
            return;
        }
        const std::uint8_t answer = m.memory().read8(FarPtr{r.cs, layout::kAnswerBuffer});
        if (answer == 'Y' || answer == 'y') {
            r.ax = 0x0001;
            return;
        }
        if (answer == 'N' || answer == 'n') {
            r.ax = 0x0000;
            return;
        }
    }
}

}  // namespace tsrdesk::uiserv
