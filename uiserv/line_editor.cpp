// The editing rules of the line editor: display cells, scrolling, keys, deletions and runs.
#include "uiserv/line_editor.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "uiserv/caret_text.h"
#include "uiserv/field_block.h"

namespace tsrdesk::uiserv {

namespace {

constexpr std::uint16_t kHome = 0x0147, kLeft = 0x014B, kRight = 0x014D, kEnd = 0x014F,
                        kIns = 0x0152, kDel = 0x0153, kCtrlLeft = 0x0173, kCtrlRight = 0x0174,
                        kCtrlEnd = 0x0175, kCtrlHome = 0x0177;
constexpr std::uint16_t kCtrlB = 0x0002, kCtrlE = 0x0005, kBackspace = 0x0008, kCtrlL = 0x000C,
                        kCtrlW = 0x0017, kCaret = 0x005E, kCtrlBackspace = 0x007F;

}  // namespace

namespace {

constexpr bool Separator(std::uint8_t c) {
    if (c == 0x09 || c == 0x0C || c == 0x0D) return true;
    if (c < 0x20 || c >= 0x80) return false;
    return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// Word-wise keys test every character of a word: one look-up each.
constexpr auto kSeparators = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = Separator(static_cast<std::uint8_t>(c));
    return table;
}();

}  // namespace

bool IsSeparator(std::uint8_t c) {
    return kSeparators[c];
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
    const auto length = static_cast<std::uint16_t>(
        memory_.count_while(platform::FarPtr{segment_, textStart_}, room, false,
                            [](std::uint8_t c) { return c != 0; }));
    textEnd = static_cast<std::uint16_t>(textStart_ + length);
    // A cursor index beyond the text stands at its end.
    cursor = static_cast<std::uint16_t>(textStart_ + std::min(setup.cursorIndex, length));
    windowColumn = setup.windowColumn;
    windowRow = setup.windowRow;
    windowWidth = std::max<std::uint8_t>(setup.windowWidth, 1);  // a width of 0 acts as 1

    port_.MoveCursor(windowRow, windowColumn);
    for (int i = 0; i < windowWidth; ++i)
        port_.PutChar(' ');
    port_.SetEditorFlags(static_cast<std::uint8_t>(port_.EditorFlags() & ~kInRun));
    margin = static_cast<std::uint8_t>(windowWidth / 4);
    halfCell = false;
    InitialPlacement();
    KeepInvariants();
    emptyEndArmed = false;
    runCount = 0;
    firstKey = true;
}

// --- Display cells -------------------------------------------------------------------------

std::uint16_t LineEditor::FromWindow(std::uint16_t position, std::uint16_t limit) const {
    std::uint16_t count = halfCell ? 1 : 0;
    if (position <= windowStart) return count;
    std::uint16_t p = halfCell ? static_cast<std::uint16_t>(windowStart + 1) : windowStart;
    for (; p < position && count < limit; ++p)
        count = static_cast<std::uint16_t>(count + CharCells(At(p)));
    return count;
}

std::uint16_t LineEditor::FromTextStart(std::uint16_t position, std::uint16_t limit) const {
    std::uint16_t count = 0;
    for (std::uint16_t p = textStart_; p < position && count < limit; ++p)
        count = static_cast<std::uint16_t>(count + CharCells(At(p)));
    return count;
}

// Below -1 only -1 is told: the rules compare the room with the margin and with 0.
int LineEditor::RoomRight(std::uint16_t position) const {
    return windowWidth - static_cast<int>(FromWindow(position, windowWidth + 1));
}

std::uint16_t LineEditor::NeedRight(std::uint16_t position, std::uint16_t limit) const {
    std::uint16_t count = 1;
    for (std::uint16_t p = position; p < textEnd && count < limit; ++p)
        count = static_cast<std::uint16_t>(count + CharCells(At(p)));
    return count;
}

void LineEditor::PutCaretText(std::uint16_t position, int cells, bool half) {
    uiserv::PutCaretText(memory_, platform::FarPtr{segment_, position}, cells, half,
                         [this](std::uint8_t c) { port_.PutChar(c); });
}

void LineEditor::RedrawWindow() {
    port_.MoveCursor(windowRow, windowColumn);
    PutCaretText(windowStart, windowWidth, halfCell);
    const int pad = windowWidth - static_cast<int>(FromWindow(textEnd, windowWidth));
    for (int i = 0; i < pad; ++i)
        port_.PutChar(' ');
    port_.ScreenChanged();
}

void LineEditor::ScrollCellRight() {
    if (halfCell) {
        halfCell = false;
        ++windowStart;
    } else if (At(windowStart) < 0x20) {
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
    const std::uint8_t c = At(windowStart);
    if (c >= 0x01 && c <= 0x1F) halfCell = true;
}

void LineEditor::PlaceWindow(int target) {
    halfCell = false;
    windowStart = cursor;
    // The cells from the window's start to the cursor, kept as the window moves left one
    // cell at a time: a half cell that becomes whole, or the cell that comes in, adds its own.
    std::uint16_t column = 0;
    for (;;) {
        assert(column == FromWindow(cursor));
        cursorColumn = static_cast<std::uint8_t>(column);
        if (column >= target) return;
        if (windowStart == textStart_ && !halfCell) return;
        const bool wasHalf = halfCell;
        ScrollCellLeft();
        const int cells = wasHalf    ? CharCells(At(windowStart)) - 1
                          : halfCell ? 1
                                     : CharCells(At(windowStart));
        column = static_cast<std::uint16_t>(column + cells);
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
    const std::uint16_t a = FromTextStart(cursor, static_cast<std::uint16_t>(half + 1));
    cursorColumn = static_cast<std::uint8_t>(a);
    windowStart = textStart_;
    if (a <= half) return;
    if (NeedRight(cursor, static_cast<std::uint16_t>(half)) >= half) {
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
    stepWidth = static_cast<std::uint8_t>(CharCells(At(static_cast<std::uint16_t>(cursor - 1))));
    const int room = RoomRight(cursor);
    if (room > margin) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn + stepWidth);
        return;
    }
    redrawNeeded = true;
    // The text after the cursor is at least one cell: a room below that never holds it.
    if (room >= 1 && NeedRight(cursor, static_cast<std::uint16_t>(room + 1)) <= room) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn + stepWidth);
        return;
    }
    ScrollCellRight();
    if (stepWidth == 1) return;
    const bool keepColumn = editing ? room > 0 : room == margin;
    if (keepColumn)
        cursorColumn = static_cast<std::uint8_t>(cursorColumn + 1);
    else
        ScrollCellRight();
}

void LineEditor::AfterStepLeft() {
    const std::uint16_t p = FromWindow(cursor, margin);
    if (margin >= 2 && p >= margin) {
        cursorColumn = static_cast<std::uint8_t>(cursorColumn - stepWidth);
        return;
    }
    const std::uint16_t a = FromTextStart(cursor, static_cast<std::uint16_t>(margin + 2));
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
    if (FromWindow(cursor, windowWidth) >= windowWidth) {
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

std::optional<std::uint16_t> LineEditor::RunPass() {
    if (redrawNeeded) {
        redrawNeeded = false;
        RedrawWindow();
    }
    if (textEnd == textStart_ && emptyEndArmed && port_.EndsEditing(KeyFieldEmpty))
        return KeyFieldEmpty;
    port_.MoveCursor(windowRow, static_cast<std::uint8_t>(windowColumn + cursorColumn));
    std::uint16_t key = 0;
    if (pendingKey != 0) {
        key = pendingKey;
        pendingKey = 0;
        emptyEndArmed = true;
    } else {
        key = port_.NextKey();
    }
    return HandleKey(key);
}

std::optional<std::uint16_t> LineEditor::HandleKey(std::uint16_t key) {
    if (key == KeyRunStart) {
        std::uint8_t flags = static_cast<std::uint8_t>(port_.EditorFlags() | kInRun);
        port_.SetEditorFlags(flags);
        // The run mode works as a flag operation on runCursorBack: FFh tests (changes
        // nothing), 00h clears, any other value sets.
        const auto mode = static_cast<std::uint8_t>(port_.NextKey());
        flags = port_.EditorFlags();
        if (mode == 0x00)
            port_.SetEditorFlags(static_cast<std::uint8_t>(flags & ~kRunCursorBack));
        else if (mode != 0xFF)
            port_.SetEditorFlags(static_cast<std::uint8_t>(flags | kRunCursorBack));
        runCount = 0;
        return std::nullopt;
    }
    if (key == KeyRunEnd) {
        port_.SetEditorFlags(static_cast<std::uint8_t>(port_.EditorFlags() & ~kInRun));
        if (port_.EditorFlags() & kRunCursorBack) StepsLeft(runCount);
        KeepInvariants();
        return std::nullopt;
    }
    if (port_.EndsEditing(key)) return key;
    bool literal = literalNext;
    if (key == kCaret) {
        if (!literal && !InRun()) {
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
            StepsRight(n);
            if (n != 0) redrawNeeded = true;
            break;
        }
        case kCtrlLeft: {
            editing = false;
            const std::uint16_t n = WordDistance(false);
            StepsLeft(n);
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
            if (InRun()) {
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
                    if (port_.InsertState())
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
    stepWidth = static_cast<std::uint8_t>(CharCells(At(cursor)));
    AfterStepLeft();
}

void LineEditor::Right() {
    if (cursor == textEnd) return;
    ++cursor;
    editing = false;
    AfterStepRight();
}

std::uint16_t LineEditor::OneCellRun(std::uint16_t from, std::uint16_t limit,
                                     bool backwards) const {
    return static_cast<std::uint16_t>(
        memory_.count_at_least(platform::FarPtr{segment_, from}, limit, backwards, 0x20));
}

// A step left that AfterStepLeft turns into a plain scroll: the cursor stays in its column
// (closer to the window's start than the margin), one cell goes off at the window's start
// and one comes in. The conditions hold from step to step as long as the characters are one
// cell wide, so the run is the stretch where they are.
std::uint16_t LineEditor::ScrollingStepsLeft(std::uint16_t limit) const {
    if (margin < 2 || halfCell || windowStart >= cursor) return 0;
    // Far enough from the text start that the cells before the cursor stay at the margin.
    const int before = cursor - textStart_ - margin;
    if (before <= 0) return 0;
    const auto most =
        static_cast<std::uint16_t>(std::min<int>({limit, before, windowStart - textStart_}));
    if (most == 0 || FromWindow(static_cast<std::uint16_t>(cursor - 1), margin) >= margin) return 0;
    const std::uint16_t stepped = OneCellRun(cursor, most, true);
    // At the window's edge the same characters come by, the window's width later: only the
    // ones before the stretch the cursor has covered are still to be looked at.
    const auto lag = static_cast<std::uint16_t>(cursor - windowStart);
    if (stepped <= lag) return OneCellRun(windowStart, stepped, true);
    const auto covered = static_cast<std::uint16_t>(stepped - lag);
    return static_cast<std::uint16_t>(
        covered + OneCellRun(static_cast<std::uint16_t>(cursor - stepped), lag, true));
}

// The same to the right: the cursor at the right margin, the text end far enough away that
// the window has to follow.
std::uint16_t LineEditor::ScrollingStepsRight(std::uint16_t limit) const {
    if (halfCell || cursor == textEnd || windowStart > cursor) return 0;
    const int room = RoomRight(static_cast<std::uint16_t>(cursor + 1));
    if (room > margin) return 0;
    const int most = std::min<int>(limit, textEnd - cursor - std::max(room, 0));
    if (most <= 0) return 0;
    const std::uint16_t stepped = OneCellRun(cursor, static_cast<std::uint16_t>(most), false);
    // The characters from the cursor on are those the cursor has covered.
    const auto lag = static_cast<std::uint16_t>(cursor - windowStart);
    const std::uint16_t before = OneCellRun(windowStart, std::min(stepped, lag), false);
    return before == lag ? stepped : before;
}

// What `run` such steps do together (a negative run goes left): the cursor and the window's
// start move by as many characters, the cursor's column stays.
void LineEditor::ScrollAlong(int run) {
    cursor = static_cast<std::uint16_t>(cursor + run);
    windowStart = static_cast<std::uint16_t>(windowStart + run);
    editing = false;
    stepWidth = 1;
    redrawNeeded = true;
}

void LineEditor::StepsLeft(std::uint16_t count) {
    while (count > 0) {
        if (const std::uint16_t run = ScrollingStepsLeft(count); run > 0) {
            ScrollAlong(-run);
            count = static_cast<std::uint16_t>(count - run);
            continue;
        }
        Left();
        --count;
    }
}

void LineEditor::StepsRight(std::uint16_t count) {
    while (count > 0) {
        if (const std::uint16_t run = ScrollingStepsRight(count); run > 0) {
            ScrollAlong(run);
            count = static_cast<std::uint16_t>(count - run);
            continue;
        }
        Right();
        --count;
    }
}

void LineEditor::TypingStep(std::uint16_t key, bool literal) {
    if ((key >> 8) != 0) return;
    editing = true;
    if (firstKey && (options & field_block::kReplaceOnFirstKey)) {
        HomePlacement();
        textEnd = textStart_;
        memory_.write8(platform::FarPtr{segment_, textStart_}, 0);
        port_.MoveCursor(windowRow, windowColumn);
        for (int i = 0; i < windowWidth; ++i)
            port_.PutChar(' ');
    }
    std::uint8_t c = static_cast<std::uint8_t>(key);
    const bool run = InRun();
    // A NUL cannot stand in the text (it would cut it and lose what follows): ignored, also
    // inside a run, where it would otherwise be typed.
    if (c == 0x00) return;
    if (c < 0x20 && c != 0x09 && !run) return;
    if (literal && c >= 0x41 && c <= 0x7F && c != 0x60) c &= 0x1F;
    emptyEndArmed = true;
    const bool insert = port_.InsertState() || cursor == textEnd || run;
    if (insert) {
        if (static_cast<std::uint16_t>(textEnd - textStart_) >= maxLength_) return;
        memory_.copy(platform::FarPtr{segment_, cursor},
                     platform::FarPtr{segment_, static_cast<std::uint16_t>(cursor + 1)},
                     static_cast<std::uint16_t>(textEnd - cursor));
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
        port_.BeforeDelete(static_cast<std::uint16_t>(cursor - n), n, false);
        const std::uint16_t end = textEnd;
        // The display follows the characters one at a time, but memory is closed up once at
        // the end: until then at() reads the text after the cursor from behind the gap.
        for (std::uint16_t left = n; left > 0;) {
            const std::uint16_t run = windowStart < cursor ? ScrollingStepsLeft(left) : 0;
            if (run > 0) {
                ScrollAlong(-run);
                textEnd = static_cast<std::uint16_t>(textEnd - run);
                gapSize_ = static_cast<std::uint16_t>(gapSize_ + run);
                left = static_cast<std::uint16_t>(left - run);
                continue;
            }
            stepWidth =
                static_cast<std::uint8_t>(CharCells(At(static_cast<std::uint16_t>(cursor - 1))));
            --textEnd;
            --cursor;
            ++gapSize_;
            editing = true;
            AfterStepLeft();
            --left;
        }
        gapSize_ = 0;
        // One character at a time, each step left a NUL at the end it gave up.
        CloseGap(static_cast<std::uint16_t>(cursor + n), n, end);
        memory_.fill(platform::FarPtr{segment_, textEnd}, n, 0);
    } else {
        const auto n = static_cast<std::uint16_t>(std::min<int>(textEnd - cursor, count));
        if (n == 0) return;
        port_.BeforeDelete(cursor, n, true);
        CloseGap(static_cast<std::uint16_t>(cursor + n), n, textEnd);
        textEnd = static_cast<std::uint16_t>(textEnd - n);
        memory_.write8(platform::FarPtr{segment_, textEnd}, 0);
    }
    redrawNeeded = true;
    editing = true;
}

// The text from `from` to `end` moves `by` bytes down over the characters before it.
// Counted, so a text that ends at offset FFFFh closes up like any other.
void LineEditor::CloseGap(std::uint16_t from, std::uint16_t by, std::uint16_t end) {
    memory_.copy(platform::FarPtr{segment_, from},
                 platform::FarPtr{segment_, static_cast<std::uint16_t>(from - by)},
                 static_cast<std::uint16_t>(end - from));
}

std::uint16_t LineEditor::WordDistance(bool forward) const {
    // How many bytes from `from` on (before it, going down, for `backwards`) are separators,
    // or are not, up to the text's end (start).
    const auto run = [this](std::uint16_t from, bool backwards, bool separators) {
        const std::size_t limit = backwards ? from - textStart_ : textEnd - from;
        const auto keep = [separators](std::uint8_t c) { return IsSeparator(c) == separators; };
        const auto next = [&](std::size_t n) {
            return platform::FarPtr{segment_,
                                    static_cast<std::uint16_t>(backwards ? from - n : from + n)};
        };
        if (separators)
            return static_cast<std::uint16_t>(memory_.count_while(next(0), limit, backwards, keep));
        // Words are mostly letters, which the memory counts eight at a time; each other
        // character of the word is taken on its own.
        std::size_t n = 0;
        for (;;) {
            n += memory_.count_letters(next(n), limit - n, backwards);
            const std::size_t more =
                memory_.count_while(next(n), std::min<std::size_t>(limit - n, 1), backwards, keep);
            if (more == 0) return static_cast<std::uint16_t>(n);
            n += more;
        }
    };
    if (forward) {
        // The rest of the word under the cursor, then the separators after it.
        std::uint16_t p = cursor;
        if (!IsSeparator(At(p))) p = static_cast<std::uint16_t>(p + run(p, false, false));
        p = static_cast<std::uint16_t>(p + run(p, false, true));
        return static_cast<std::uint16_t>(p - cursor);
    }
    if (cursor == textStart_) return 0;
    // The separators before the cursor, then the word before them.
    auto p = static_cast<std::uint16_t>(cursor - 1);
    if (IsSeparator(At(p))) p = static_cast<std::uint16_t>(p - run(p, true, true));
    p = static_cast<std::uint16_t>(p - run(p, true, false));
    return static_cast<std::uint16_t>(cursor - p);
}

}  // namespace tsrdesk::uiserv
