// Function 0Fh, MenuSelect: a framed list of items with an optional second column, moved
// through with Up, Down, PgUp and PgDn, chosen with Enter or a hot letter.
#include <vector>

#include "common/caret_form.h"
#include "common/text_list.h"
#include "platform/pc_keys.h"
#include "uiserv/bios_calls.h"
#include "uiserv/caret_text.h"
#include "uiserv/console.h"
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using platform::FarPtr;
using platform::SegmentView;

constexpr std::uint16_t kUp = platform::key_word_of("Up");
constexpr std::uint16_t kDown = platform::key_word_of("Down");
constexpr std::uint16_t kPgUp = platform::key_word_of("PgUp");
constexpr std::uint16_t kPgDn = platform::key_word_of("PgDn");

std::int8_t SignedByte(int v) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
}

std::uint8_t Fold(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
}

// One call of the menu: the caller's registers, the lists and the geometry.
class Menu {
  public:
    Menu(Machine& m, Registers& r) : m_(m), r_(r), data_(m.segment(r.cs)) {}

    std::uint16_t Run() {
        data_.set(layout::hotRepeat, std::uint8_t{0});
        data_.set(layout::menuMode, r_.al());
        data_.set(layout::firstVisible, r_.ch());
        data_.set(layout::currentItem, r_.cl());
        data_.set(layout::pageUpRepeat, std::uint8_t{0});
        data_.set(layout::pageDownRepeat, std::uint8_t{0});
        data_.set(layout::menuTopLeft, r_.dx);
        data_.set(layout::menuFrameOffset, r_.bp);
        data_.set(layout::itemListOffset, r_.si);
        data_.set(layout::secondListSegment, r_.es);
        ReadLists();
        const std::uint8_t style = r_.al() & 0x03;
        if (items_.empty()) {
            // No items: the inactive look of a menu with only its title, no choice.
            bottomRight_ = Registers::word(static_cast<std::uint8_t>(Top() + 1), Right());
            data_.set(layout::menuBottomRight, bottomRight_);
            EndFrame();
            return 0xFFFF;
        }
        Geometry();
        KeepCurrentVisible(data_.get(layout::currentItem));
        Registers box = r_;
        box.set_al(style == 3 ? 1 : style);  // style 3 has no frame characters: double lines
        box.dx = r_.dx;
        box.cx = bottomRight_;
        DrawBox(m_, box);
        if (style != 0) ClearInside();
        Registers title = r_;
        title.cx = static_cast<std::uint8_t>(width_ + 1);
        PutCentredTitle(m_, title);
        if (style == 0) {
            EndFrame();
            return r_.ax;
        }
        ShowMenuRows();
        return KeyLoop();
    }

  private:
    void ReadLists() {
        FarPtr p{r_.ds, r_.si};
        const auto title = common::read_list_string(m_.memory(), p);
        Registers measure = r_;
        MeasureText(m_, measure);
        width_ = measure.cl();
        p = title.next;
        const int count = measure.ch();
        for (int i = 0; i < count && i < 127; ++i) {
            items_.push_back(p.offset);
            p = common::read_list_string(m_.memory(), p).next;
        }
        if (r_.di != 0xFFFF)
            second_ = common::read_text_list(m_.memory(), FarPtr{r_.es, r_.di}, false);
    }

    void Geometry() {
        const auto n = static_cast<std::uint8_t>(items_.size());
        std::uint8_t limit = static_cast<std::uint8_t>((r_.al() >> 3) - 2);
        // A height limit of 2 leaves no row for items; it is taken as 3, one item row.
        if ((r_.al() >> 3) == 2) limit = 1;
        visible_ = std::min(n, limit);
        bottomRight_ = Registers::word(static_cast<std::uint8_t>(Top() + visible_ + 1), Right());
        data_.set(layout::menuBottomRight, bottomRight_);
        data_.set(layout::lastItem, static_cast<std::uint8_t>(n - 1));
        data_.set(layout::pageSize, visible_);
        data_.set(layout::lastVisibleRow, static_cast<std::uint8_t>(Top() + visible_));
        data_.set(layout::firstItemPos, Registers::word(static_cast<std::uint8_t>(Top() + 1),
                                                        static_cast<std::uint8_t>(Left() + 2)));
    }

    [[nodiscard]] std::uint8_t Top() const { return r_.dh(); }
    [[nodiscard]] std::uint8_t Left() const { return r_.dl(); }
    [[nodiscard]] std::uint8_t Right() const {
        return static_cast<std::uint8_t>(Left() + width_ + 3);
    }
    [[nodiscard]] std::uint8_t FirstVisible() const { return data_.get(layout::firstVisible); }

    void KeepCurrentVisible(std::uint8_t current) {
        const std::uint8_t first = FirstVisible();
        if (SignedByte(current - first) >= SignedByte(visible_))
            data_.set(layout::firstVisible, static_cast<std::uint8_t>(current - visible_ + 1));
        else if (SignedByte(current) < SignedByte(first))
            data_.set(layout::firstVisible, current);
    }

    void ClearInside() {
        Registers clear = r_;
        clear.dx = r_.dx;
        clear.cx = bottomRight_;
        ClearRectInterior(m_, clear);
    }

    void ShowMenuRows() {
        const std::uint8_t lastRow = data_.get(layout::lastVisibleRow);
        std::uint8_t row = static_cast<std::uint8_t>(Top() + 1);
        for (std::size_t item = FirstVisible(); item < items_.size() && row <= lastRow;
             ++item, ++row) {
            bios::SetCursor(m_, r_, 0, Registers::word(row, static_cast<std::uint8_t>(Left() + 2)));
            const auto text = common::read_list_string(m_.memory(), FarPtr{r_.ds, items_[item]});
            for (const char c : text.text)
                bios::Teletype(m_, r_, static_cast<std::uint8_t>(c));
            if (item < second_.size()) {
                const int cells = common::display_width(second_[item]);
                const auto column = static_cast<std::uint8_t>(Right() - 1 - cells);
                bios::SetCursor(m_, r_, 0, Registers::word(row, column));
                PutCaretText(m_.memory(), SecondAt(item), cells, false,
                             [this](std::uint8_t c) { bios::Teletype(m_, r_, c); });
            }
        }
    }

    // Where second-column string `item` starts in memory.
    [[nodiscard]] FarPtr SecondAt(std::size_t item) const {
        FarPtr p{r_.es, r_.di};
        for (std::size_t i = 0; i < item; ++i)
            p = common::read_list_string(m_.memory(), p).next;
        return p;
    }

    std::uint16_t MenuReadKey() {
        std::uint8_t up = data_.get(layout::pageUpRepeat), down = data_.get(layout::pageDownRepeat);
        if (up > 1) {
            data_.set(layout::pageUpRepeat, static_cast<std::uint8_t>(up - 1));
            return kUp;
        }
        if (down > 1) {
            data_.set(layout::pageDownRepeat, static_cast<std::uint8_t>(down - 1));
            return kDown;
        }
        for (;;) {
            Registers key = r_;
            key.ax = 0x0000;
            m_.interrupt(0x16, key);
            if (key.ax == kPgUp) {
                data_.set(layout::pageUpRepeat, visible_);
                return kUp;
            }
            if (key.ax == kPgDn) {
                data_.set(layout::pageDownRepeat, visible_);
                return kDown;
            }
            const std::uint8_t c = key.al();
            if (c == 0x0D || c == 0x1B || key.ax == kUp || key.ax == kDown ||
                (c >= 0x21 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE))
                return key.ax;
        }
    }

    [[nodiscard]] std::uint8_t FirstChar(std::size_t item) const {
        return m_.memory().read8(FarPtr{r_.ds, items_[item]});
    }
    // The first item from `from` on whose first character matches `c`, letters folded.
    [[nodiscard]] int FindHotLetter(std::uint8_t c, std::size_t from) const {
        for (std::size_t i = from; i < items_.size(); ++i)
            if (Fold(FirstChar(i)) == Fold(c)) return static_cast<int>(i);
        return -1;
    }

    void JumpTo(int item) {
        data_.set(layout::currentItem, static_cast<std::uint8_t>(item));
        data_.set(layout::hotResume,
                  static_cast<std::uint16_t>(items_[static_cast<std::size_t>(item)] + 1));
        ClearInside();
        KeepCurrentVisible(static_cast<std::uint8_t>(item));
        ShowMenuRows();
    }

    std::uint16_t KeyLoop() {
        std::uint8_t current = data_.get(layout::currentItem);
        const auto topRow = static_cast<std::uint8_t>(Top() + 1);
        const auto place = [&] {
            data_.set(layout::currentRow,
                      static_cast<std::uint8_t>(topRow + current - FirstVisible()));
        };
        place();
        for (;;) {
            const std::uint8_t row = data_.get(layout::currentRow);
            bios::SetCursor(m_, r_, 0, Registers::word(row, static_cast<std::uint8_t>(Left() + 2)));
            const std::uint16_t key = MenuReadKey();
            const std::uint8_t c = Registers::low(key);
            data_.set(layout::lastKey, c);
            if (c == 0x1B) {
                data_.set(layout::firstVisible, std::uint8_t{0xFF});
                EndFrame();
                return 0xFFFF;
            }
            if (c == 0x0D) return Choose(current);
            if (Registers::high(key) == 0x50) {
                if (current == data_.get(layout::lastItem)) continue;
                if (row == data_.get(layout::lastVisibleRow)) {
                    data_.set(layout::firstVisible, static_cast<std::uint8_t>(FirstVisible() + 1));
                    ClearInside();
                    ShowMenuRows();
                    ++current;
                } else {
                    ++current;
                    data_.set(layout::currentRow, static_cast<std::uint8_t>(row + 1));
                }
                continue;
            }
            if (Registers::high(key) == 0x48) {
                if (row == topRow && current == 0) continue;
                if (row == topRow) {
                    data_.set(layout::firstVisible, static_cast<std::uint8_t>(FirstVisible() - 1));
                    ClearInside();
                    ShowMenuRows();
                    --current;
                } else {
                    --current;
                    data_.set(layout::currentRow, static_cast<std::uint8_t>(row - 1));
                }
                continue;
            }
            // A hot letter.
            if (data_.get(layout::hotRepeat) == 1 && c == data_.get(layout::hotLetter)) {
                int next =
                    FindHotLetter(c, static_cast<std::size_t>(data_.get(layout::currentItem)) + 1);
                if (next < 0) next = FindHotLetter(c, 0);
                if (next < 0) continue;
                JumpTo(next);
            } else {
                const int first = FindHotLetter(c, 0);
                if (first < 0) continue;
                const int second = FindHotLetter(c, static_cast<std::size_t>(first) + 1);
                if (second < 0) return Choose(static_cast<std::uint8_t>(first));
                data_.set(layout::hotRepeat, std::uint8_t{1});
                data_.set(layout::hotLetter, c);
                JumpTo(first == 0 ? second : first);
            }
            current = data_.get(layout::currentItem);
            place();
        }
    }

    std::uint16_t Choose(std::uint8_t item) {
        EndFrame();
        return Registers::word(FirstVisible(), item);
    }

    // The inactive look: a single frame with the title, over the same rectangle.
    void EndFrame() {
        Registers box = r_;
        box.ax = 0x0000;
        box.dx = data_.get(layout::menuTopLeft);
        box.cx = data_.get(layout::menuBottomRight);
        box.si = data_.get(layout::itemListOffset);
        DrawTitledBox(m_, box);
    }

    Machine& m_;
    Registers& r_;
    SegmentView data_;
    std::vector<std::uint16_t> items_;  // offsets of the items' first characters
    std::vector<std::string> second_;
    std::uint8_t width_ = 0;
    std::uint8_t visible_ = 0;
    std::uint16_t bottomRight_ = 0;
};

}  // namespace

// 0Fh. AL = mode (bits 0-1 frame style, bits 3-7 height limit), CH = top item, CL = current
// item, DX = top-left corner, DS:SI = items (title first), DI = FFFFh or ES:DI = second list,
// ES:BP = FrameChars for style 2. Out: AL = chosen item and AH = top item, or AX = FFFFh for
// Esc; BX, CX, DX not preserved.
void MenuSelect(Machine& m, Registers& r) {
    const std::uint16_t es = r.es;
    Menu menu(m, r);
    const std::uint16_t result = menu.Run();
    r.ax = result;
    r.es = es;
}

}  // namespace tsrdesk::uiserv
