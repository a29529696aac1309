// The line editor's state for one call of EditLine, fed one key at a time. The text lives in
// simulated memory; everything else the editor needs from outside (keys, the deletion hook,
// the Insert state, the end keys, editorFlags, screen output) goes through an EditorPort, so
// the editing rules can run in a test without a screen.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/memory.h"

namespace tsrdesk::uiserv {

inline constexpr std::uint16_t KeyRunStart = 0x0201;
inline constexpr std::uint16_t KeyRunEnd = 0x0202;
inline constexpr std::uint16_t KeyFieldEmpty = 0xFFFF;

// editorFlags bits
inline constexpr std::uint8_t kInRun = 0x01;
inline constexpr std::uint8_t kRunCursorBack = 0x02;

class EditorPort {
  public:
    virtual ~EditorPort() = default;
    // The next key from the application's keySource.
    virtual std::uint16_t NextKey() = 0;
    // The application's deleteHook for `count` characters from offset `first` of the text's
    // segment; `atCursor` is AH = 01h (they start at the cursor), else 00h.
    virtual void BeforeDelete(std::uint16_t first, std::uint16_t count, bool atCursor) = 0;
    // Bit 80h of 0000:0417, read afresh each time.
    virtual bool InsertState() = 0;
    // FindWord(endKeys, key).
    virtual bool EndsEditing(std::uint16_t key) = 0;
    virtual std::uint8_t EditorFlags() = 0;
    virtual void SetEditorFlags(std::uint8_t flags) = 0;
    // Screen output: the page-0 hardware cursor, PutChar, and the notice after a redraw.
    virtual void MoveCursor(std::uint8_t row, std::uint8_t column) = 0;
    virtual void PutChar(std::uint8_t ch) = 0;
    virtual void ScreenChanged() = 0;
};

// Where the field stands and what it starts with, after the frame and the prompt took their
// cells.
struct EditSetup {
    std::uint16_t textSegment = 0;
    std::uint16_t textStart = 0;  // offset of the text in its segment
    std::uint16_t cursorIndex = 0;
    std::uint16_t maxLength = 0;
    std::uint8_t windowColumn = 0;
    std::uint8_t windowRow = 0;
    std::uint8_t windowWidth = 1;
    std::uint8_t options = 0;  // the FieldBlock's (field_block::kReplaceOnFirstKey)
    std::uint16_t initialKey = 0;
};

// EditState: the fields of one call, and the operations on them.
class LineEditor {
  public:
    LineEditor(platform::Memory& memory, EditorPort& port, const EditSetup& setup);

    // One pass of the main loop: redraw if needed, the empty-field end, the cursor, one key.
    // Returns the result once the editing has ended.
    std::optional<std::uint16_t> RunPass();
    // The key handling of one key; a value when it ends the editing.
    std::optional<std::uint16_t> HandleKey(std::uint16_t key);

    // --- What tests and the display look at ------------------------------------------------
    [[nodiscard]] std::uint16_t CursorIndex() const {
        return static_cast<std::uint16_t>(cursor - textStart_);
    }
    [[nodiscard]] std::uint16_t WindowStartIndex() const {
        return static_cast<std::uint16_t>(windowStart - textStart_);
    }
    [[nodiscard]] bool HalfCell() const { return halfCell; }
    [[nodiscard]] std::uint8_t CursorColumn() const { return cursorColumn; }
    [[nodiscard]] std::uint8_t WindowWidth() const { return windowWidth; }
    [[nodiscard]] std::uint16_t TextLength() const {
        return static_cast<std::uint16_t>(textEnd - textStart_);
    }
    [[nodiscard]] std::uint16_t CellsFromWindow(std::uint16_t index) const {
        return FromWindow(static_cast<std::uint16_t>(textStart_ + index));
    }
    void RedrawWindow();

  private:
    // --- Display cells ---------------------------------------------------------------------
    // The text byte at `offset`. While a backward deletion runs, the characters it has taken
    // stay in memory until it ends: the bytes from the cursor on are read from behind them.
    [[nodiscard]] std::uint8_t At(std::uint16_t offset) const {
        if (gapSize_ != 0 && offset >= cursor)
            offset = static_cast<std::uint16_t>(offset + gapSize_);
        return memory_.read8(platform::FarPtr{segment_, offset});
    }
    static int CharCells(std::uint8_t c) { return c < 0x20 ? 2 : 1; }
    // Cell counts. The ones with a limit stop counting once they reach it: below the limit
    // they are exact, at or above it they only say so. The editing rules compare most counts
    // with the window's width or margin, so no key has to count the whole text.
    [[nodiscard]] std::uint16_t FromWindow(std::uint16_t position,
                                           std::uint16_t limit = 0xFFFF) const;
    [[nodiscard]] std::uint16_t FromTextStart(std::uint16_t position, std::uint16_t limit) const;
    [[nodiscard]] int RoomRight(std::uint16_t position) const;
    [[nodiscard]] std::uint16_t NeedRight(std::uint16_t position, std::uint16_t limit) const;
    void PutCaretText(std::uint16_t position, int cells, bool half);
    void ScrollCellRight();
    void ScrollCellLeft();
    void PlaceWindow(int target);
    void AfterStepRight();
    void AfterStepLeft();
    void HomePlacement();
    void InitialPlacement();
    void KeepInvariants();

    // --- Keys ------------------------------------------------------------------------------
    void Left();
    void Right();
    // `count` steps of Left() or Right(). Where a step only scrolls the window along with the
    // cursor over one-cell characters, such steps go together in one move.
    void StepsLeft(std::uint16_t count);
    void StepsRight(std::uint16_t count);
    // How many of the next `limit` steps left (right) only scroll the window along: the cursor
    // at its margin, one-cell characters under the cursor and at the window's edge, the text
    // start (end) far enough away.
    [[nodiscard]] std::uint16_t ScrollingStepsLeft(std::uint16_t limit) const;
    [[nodiscard]] std::uint16_t ScrollingStepsRight(std::uint16_t limit) const;
    void ScrollAlong(int run);
    // How many bytes from `from` on (`backwards`: before `from`, going down), at most `limit`,
    // are one-cell characters (20h and up), read straight from memory.
    [[nodiscard]] std::uint16_t OneCellRun(std::uint16_t from, std::uint16_t limit,
                                           bool backwards) const;
    void TypingStep(std::uint16_t key, bool literal);
    void DeleteChars(bool forward, std::uint16_t count);
    void CloseGap(std::uint16_t from, std::uint16_t by, std::uint16_t end);
    [[nodiscard]] std::uint16_t WordDistance(bool forward) const;
    [[nodiscard]] bool InRun() { return (port_.EditorFlags() & kInRun) != 0; }

    platform::Memory& memory_;
    EditorPort& port_;
    std::uint16_t segment_;
    std::uint16_t textStart_;
    std::uint16_t maxLength_;

    // EditState, in its order.
    std::uint16_t textEnd = 0;
    std::uint16_t cursor = 0;
    std::uint16_t pendingKey = 0;
    bool redrawNeeded = true;
    std::uint8_t margin = 0;
    bool editing = false;
    std::uint8_t windowWidth = 1;
    std::uint8_t cursorColumn = 0;
    std::uint8_t options = 0;
    std::uint8_t windowColumn = 0;
    std::uint8_t windowRow = 0;
    bool halfCell = false;
    std::uint8_t stepWidth = 1;
    bool emptyEndArmed = false;
    bool firstKey = true;
    std::uint16_t runCount = 0;
    bool literalNext = false;
    std::uint16_t windowStart = 0;
    // Characters a backward deletion has taken before the cursor, not yet closed up in memory.
    std::uint16_t gapSize_ = 0;
};

// Separators for word-wise movement: 09h, 0Ch, 0Dh, 20h-2Fh, 3Ah-40h, 5Bh-60h, 7Bh-7Fh.
bool IsSeparator(std::uint8_t c);

}  // namespace tsrdesk::uiserv
