// The editing rules of the line editor: display cells, scrolling, keys, deletions and runs.
#include "uiserv/line_editor.h"

#include <algorithm>

#include "uiserv/caret_text.h"

namespace tsrdesk::uiserv {

namespace {

constexpr std::uint16_t kHome = 0x0147, kLeft = 0x014B, kRight = 0x014D, kEnd = 0x014F,
                        kIns = 0x0152, kDel = 0x0153, kCtrlLeft = 0x0173, kCtrlRight = 0x0174,
                        kCtrlEnd = 0x0175, kCtrlHome = 0x0177;
constexpr std::uint16_t kCtrlB = 0x0002, kCtrlE = 0x0005, kBackspace = 0x0008, kCtrlL = 0x000C,
                        kCtrlW = 0x0017, kCaret = 0x005E, kCtrlBackspace = 0x007F;

}  // namespace

bool IsSeparator(std::uint8_t c) {
    if (c == 0x09 || c == 0x0C || c == 0x0D) return true;
    if (c < 0x20 || c >= 0x80) return false;
    return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

LineEditor::LineEditor(platform::Memory& memory, EditorPort& port, const EditSetup& setup)
    : memory_(memory), port_(port), segment_(setup.textSegment), textStart_(setup.textStart) {
    // The text never runs past the end of its segment, so its offsets never wrap.
    const std::uint16_t room = static_cast<std::uint16_t>(0xFFFF - textStart_);
    maxLength_ = std::min(setup.maxLength, static_cast<std::uint16_t>(room > 0 ? room - 1 : 0));
    options = setup.options;
    pendingKey = setup.initialKey;
    redrawNeeded = true;
    literalNext = false;
    windowStart = textStart_;
    std::uint16_t length = 0;
    while (length < room && at(static_cast<std::uint16_t>(textStart_ + length)) != 0)
        ++length;
    textEnd = static_cast<std::uint16_t>(textStart_ + length);
    // A cursor index beyond the text stands at its end.
    cursor = static_cast<std::uint16_t>(textStart_ + std::min(setup.cursorIndex, length));
    windowColumn = setup.windowColumn;
    windowRow = setup.windowRow;
    windowWidth = std::max<std::uint8_t>(setup.windowWidth, 1);  // a width of 0 acts as 1

    port_.move_cursor(windowRow, windowColumn);
    for (int i = 0; i < windowWidth; ++i)
        port_.put_char(' ');
    port_.set_editor_flags(static_cast<std::uint8_t>(port_.editor_flags() & ~kInRun));
    margin = static_cast<std::uint8_t>(windowWidth / 4);
    halfCell = false;
    InitialPlacement();
    KeepInvariants();
    emptyEndArmed = false;
    runCount = 0;
    firstKey = true;
}

// --- Display cells -------------------------------------------------------------------------

std::uint16_t LineEditor::FromWindow(std::uint16_t position) const {
    std::uint16_t count = halfCell ? 1 : 0;
    if (position <= windowStart) return count;
    std::uint16_t p = halfCell ? static_cast<std::uint16_t>(windowStart + 1) : windowStart;
    for (; p < position; ++p)
        count = static_cast<std::uint16_t>(count + CharCells(at(p)));
    return count;
}

std::uint16_t LineEditor::FromTextStart(std::uint16_t position) const {
    std::uint16_t count = 0;
    for (std::uint16_t p = textStart_; p < position; ++p)
        count = static_cast<std::uint16_t>(count + CharCells(at(p)));
    return count;
}

int LineEditor::RoomRight(std::uint16_t position) const {
    return windowWidth - static_cast<int>(FromWindow(position));
}

std::uint16_t LineEditor::NeedRight(std::uint16_t position) const {
    std::uint16_t count = 1;
    for (std::uint16_t p = position; p < textEnd; ++p)
        count = static_cast<std::uint16_t>(count + CharCells(at(p)));
    return count;
}

void LineEditor::PutCaretText(std::uint16_t position, int cells, bool half) {
    uiserv::PutCaretText(memory_, platform::FarPtr{segment_, position}, cells, half,
                         [this](std::uint8_t c) { port_.put_char(c); });
}

void LineEditor::RedrawWindow() {
    port_.move_cursor(windowRow, windowColumn);
    PutCaretText(windowStart, windowWidth, halfCell);
    const int pad = windowWidth - static_cast<int>(FromWindow(textEnd));
    for (int i = 0; i < pad; ++i)
        port_.put_char(' ');
    port_.screen_changed();
}

void LineEditor::ScrollCellRight() {
    if (halfCell) {
        halfCell = false;
        ++windowStart;
    } else if (at(windowStart) < 0x20) {
        halfCell = true;
    } else {
        ++windowStart;
    }
}

void LineEditor::ScrollCellLeft() {
    if (halfCell) {
        halfCell = false;
        return;
    }
    // The window's first cell never moves before the text start.
    if (windowStart == textStart_) return;
    --windowStart;
    const std::uint8_t c = at(windowStart);
    if (c >= 0x01 && c <= 0x1F) halfCell = true;
}

void LineEditor::PlaceWindow(int target) {
    halfCell = false;
    windowStart = cursor;
    for (;;) {
        const std::uint16_t column = FromWindow(cursor);
        cursorColumn = static_cast<std::uint8_t>(column);
        if (column >= target) return;
        if (windowStart == textStart_ && !halfCell) return;
        ScrollCellLeft();
    }
}

void LineEditor::HomePlacement() {
    cursor = textStart_;
    windowStart = textStart_;
    halfCell = false;
    cursorColumn = 0;
    redrawNeeded = true;
}

void LineEditor::InitialPlacement() {
    const int half = windowWidth / 2;
    const std::uint16_t a = FromTextStart(cursor);
    cursorColumn = static_cast<std::uint8_t>(a);
    windowStart = textStart_;
    if (a <= half) return;
    if (NeedRight(cursor) >= half) {
        PlaceWindow(half);
        return;
    }
    const std::uint16_t saved = cursor;
    cursor = textEnd;
    PlaceWindow(windowWidth - 1);
    cursor = saved;
    cursorColumn = static_cast<std::uint8_t>(FromWindow(cursor));
}

void LineEditor::AfterStepRight() {
    stepWidth = static_cast<std::uint8_t>(CharCells(at(static_cast<std::uint16_t>(cursor - 1))));
    const int room = RoomRight(cursor);
    if (room > margin) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn + stepWidth);
        return;
    }
    redrawNeeded = true;
    if (NeedRight(cursor) <= room) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn + stepWidth);
        return;
    }
    ScrollCellRight();
    if (stepWidth == 1) return;
    const bool keep_column = editing ? room > 0 : room == margin;
    if (keep_column)
        cursorColumn = static_cast<std::uint8_t>(cursorColumn + 1);
    else
        ScrollCellRight();
}

void LineEditor::AfterStepLeft() {
    const std::uint16_t p = FromWindow(cursor);
    if (margin >= 2 && p >= margin) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn - stepWidth);
        return;
    }
    const std::uint16_t a = FromTextStart(cursor);
    if (a < margin) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn - stepWidth);
        return;
    }
    redrawNeeded = true;
    if (margin >= 2) {
        ScrollCellLeft();
        if (stepWidth == 2) {
            if (a == margin + 1)
                cursorColumn = static_cast<std::uint8_t>(cursorColumn - 1);
            else
                ScrollCellLeft();
        }
        return;
    }
    if (cursorColumn > 0) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn - 1);
        if (stepWidth == 2) ScrollCellLeft();
    } else {
        ScrollCellLeft();
        if (stepWidth == 2 && !editing) ScrollCellLeft();
    }
}

// The rules above keep the display's invariants except in a few corners (a two-cell step near
// the text start, narrow windows); there the window is put right: its first cell not before
// the text start, the character at the cursor shown from its first cell, the cursor column
// matching the cells from the window and inside the window, and the window at the text start
// whenever the cursor is.
void LineEditor::KeepInvariants() {
    if (windowStart < textStart_) {
        windowStart = textStart_;
        halfCell = false;
        redrawNeeded = true;
    }
    if (cursor == textStart_ && (windowStart != textStart_ || halfCell)) {
        windowStart = textStart_;
        halfCell = false;
        redrawNeeded = true;
    }
    if (cursor < windowStart || (cursor == windowStart && halfCell)) {
        PlaceWindow(margin);
        redrawNeeded = true;
    }
    if (FromWindow(cursor) >= windowWidth) {
        PlaceWindow(windowWidth - 1);
        redrawNeeded = true;
    }
    const auto column = static_cast<std::uint8_t>(FromWindow(cursor));
    if (cursorColumn != column) {
        cursorColumn = column;
        redrawNeeded = true;
    }
}

// --- The main loop and the keys ------------------------------------------------------------

std::optional<std::uint16_t> LineEditor::run_pass() {
    if (redrawNeeded) {
        redrawNeeded = false;
        RedrawWindow();
    }
    if (textEnd == textStart_ && emptyEndArmed && port_.ends_editing(KeyFieldEmpty))
        return KeyFieldEmpty;
    port_.move_cursor(windowRow, static_cast<std::uint8_t>(windowColumn + cursorColumn));
    std::uint16_t key = 0;
    if (pendingKey != 0) {
        key = pendingKey;
        pendingKey = 0;
        emptyEndArmed = true;
    } else {
        key = port_.next_key();
    }
    return HandleKey(key);
}

std::optional<std::uint16_t> LineEditor::HandleKey(std::uint16_t key) {
    if (key == KeyRunStart) {
        std::uint8_t flags = static_cast<std::uint8_t>(port_.editor_flags() | kInRun);
        port_.set_editor_flags(flags);
        // The run mode works as a flag operation on runCursorBack: FFh tests (changes
        // nothing), 00h clears, any other value sets.
        const auto mode = static_cast<std::uint8_t>(port_.next_key());
        flags = port_.editor_flags();
        if (mode == 0x00)
            port_.set_editor_flags(static_cast<std::uint8_t>(flags & ~kRunCursorBack));
        else if (mode != 0xFF)
            port_.set_editor_flags(static_cast<std::uint8_t>(flags | kRunCursorBack));
        runCount = 0;
        return std::nullopt;
    }
    if (key == KeyRunEnd) {
        port_.set_editor_flags(static_cast<std::uint8_t>(port_.editor_flags() & ~kInRun));
        if (port_.editor_flags() & kRunCursorBack)
            for (std::uint16_t i = 0; i < runCount; ++i)
                Left();
        KeepInvariants();
        return std::nullopt;
    }
    if (port_.ends_editing(key)) return key;
    bool literal = literalNext;
    if (key == kCaret) {
        if (!literal && !in_run()) {
            literalNext = true;
            firstKey = false;
            return std::nullopt;
        }
        literal = false;  // a caret after a caret, or inside a run, is typed as itself
    }
    literalNext = false;
    switch (key) {
        case kHome:
            HomePlacement();
            break;
        case kEnd:
            redrawNeeded = true;
            cursor = textEnd;
            PlaceWindow(windowWidth - 1);
            break;
        case kCtrlRight: {
            const std::uint16_t n = WordDistance(true);
            for (std::uint16_t i = 0; i < n; ++i)
                Right();
            if (n != 0) redrawNeeded = true;
            break;
        }
        case kCtrlLeft: {
            editing = false;
            const std::uint16_t n = WordDistance(false);
            for (std::uint16_t i = 0; i < n; ++i)
                Left();
            if (n != 0) redrawNeeded = true;
            break;
        }
        case kIns:
            break;
        case kLeft:
            Left();
            break;
        case kRight:
            Right();
            break;
        default:
            if (in_run()) {
                TypingStep(key, literal);
                break;
            }
            switch (key) {
                case kDel:
                    DeleteChars(true, 1);
                    break;
                case kCtrlEnd:
                case kCtrlE:
                    DeleteChars(true, static_cast<std::uint16_t>(textEnd - cursor));
                    break;
                case kBackspace:
                    if (port_.insert_state())
                        DeleteChars(false, 1);
                    else
                        Left();
                    break;
                case kCtrlHome:
                case kCtrlB:
                    DeleteChars(false, static_cast<std::uint16_t>(cursor - textStart_));
                    break;
                case kCtrlW:
                    DeleteChars(true, WordDistance(true));
                    break;
                case kCtrlL:
                    HomePlacement();
                    DeleteChars(true, static_cast<std::uint16_t>(textEnd - cursor));
                    break;
                case kCtrlBackspace:
                    DeleteChars(false, WordDistance(false));
                    break;
                default:
                    TypingStep(key, literal);
                    break;
            }
    }
    firstKey = false;
    KeepInvariants();
    return std::nullopt;
}

void LineEditor::Left() {
    if (cursor == textStart_) return;
    editing = false;
    --cursor;
    stepWidth = static_cast<std::uint8_t>(CharCells(at(cursor)));
    AfterStepLeft();
}

void LineEditor::Right() {
    if (cursor == textEnd) return;
    ++cursor;
    editing = false;
    AfterStepRight();
}

void LineEditor::TypingStep(std::uint16_t key, bool literal) {
    if ((key >> 8) != 0) return;
    editing = true;
    if (firstKey && (options & kReplaceOnFirstKey)) {
        HomePlacement();
        textEnd = textStart_;
        memory_.write8(platform::FarPtr{segment_, textStart_}, 0);
        port_.move_cursor(windowRow, windowColumn);
        for (int i = 0; i < windowWidth; ++i)
            port_.put_char(' ');
    }
    std::uint8_t c = static_cast<std::uint8_t>(key);
    const bool run = in_run();
    // A NUL cannot stand in the text (it would cut it and lose what follows): ignored, also
    // inside a run, where it would otherwise be typed.
    if (c == 0x00) return;
    if (c < 0x20 && c != 0x09 && !run) return;
    if (literal && c >= 0x41 && c <= 0x7F && c != 0x60) c &= 0x1F;
    emptyEndArmed = true;
    const bool insert = port_.insert_state() || cursor == textEnd || run;
    if (insert) {
        if (static_cast<std::uint16_t>(textEnd - textStart_) >= maxLength_) return;
        for (std::uint16_t p = textEnd; p > cursor; --p)
            memory_.write8(platform::FarPtr{segment_, p}, at(static_cast<std::uint16_t>(p - 1)));
        ++textEnd;
        memory_.write8(platform::FarPtr{segment_, textEnd}, 0);
    }
    memory_.write8(platform::FarPtr{segment_, cursor}, c);
    ++cursor;
    redrawNeeded = true;
    AfterStepRight();
    if (run) ++runCount;
}

void LineEditor::DeleteChars(bool forward, std::uint16_t count) {
    if (!forward) {
        // Counts compare unsigned: a text of 32 KiB or more still deletes to its start.
        const auto n = static_cast<std::uint16_t>(std::min<int>(cursor - textStart_, count));
        if (n == 0) return;
        port_.before_delete(static_cast<std::uint16_t>(cursor - n), n, false);
        for (std::uint16_t i = 0; i < n; ++i) {
            stepWidth =
                static_cast<std::uint8_t>(CharCells(at(static_cast<std::uint16_t>(cursor - 1))));
            for (std::uint16_t p = cursor; p <= textEnd; ++p)
                memory_.write8(platform::FarPtr{segment_, static_cast<std::uint16_t>(p - 1)},
                               at(p));
            --textEnd;
            --cursor;
            editing = true;
            AfterStepLeft();
        }
    } else {
        const auto n = static_cast<std::uint16_t>(std::min<int>(textEnd - cursor, count));
        if (n == 0) return;
        port_.before_delete(cursor, n, true);
        for (std::uint16_t p = static_cast<std::uint16_t>(cursor + n); p <= textEnd; ++p)
            memory_.write8(platform::FarPtr{segment_, static_cast<std::uint16_t>(p - n)}, at(p));
        textEnd = static_cast<std::uint16_t>(textEnd - n);
    }
    redrawNeeded = true;
    editing = true;
}

std::uint16_t LineEditor::WordDistance(bool forward) const {
    std::uint16_t n = 0;
    if (forward) {
        std::uint16_t p = cursor;
        if (!IsSeparator(at(p))) {
            while (p < textEnd) {
                ++p;
                ++n;
                if (IsSeparator(at(p))) break;
            }
        }
        while (p < textEnd) {
            ++p;
            ++n;
            if (!IsSeparator(at(p))) break;
        }
        return n;
    }
    if (cursor == textStart_) return 0;
    std::uint16_t p = static_cast<std::uint16_t>(cursor - 1);
    n = 1;
    if (IsSeparator(at(p)))
        while (p > textStart_ && IsSeparator(at(static_cast<std::uint16_t>(p - 1)))) {
            --p;
            ++n;
        }
    while (p > textStart_ && !IsSeparator(at(static_cast<std::uint16_t>(p - 1)))) {
        --p;
        ++n;
    }
    return n;
}

}  // namespace tsrdesk::uiserv
