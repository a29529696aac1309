// The editing rules, driven one key at a time without a machine: placement, scrolling,
// keys, deletions, runs, and the display invariants under random keys.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>

#include "fake_editor_port.h"
#include "uiserv/field_block.h"
#include "uiserv/line_editor.h"

namespace tsrdesk::uiserv {
namespace {

using testing::FakeEditorPort;
using testing::NoMoreKeys;

constexpr std::uint16_t kSeg = 0x2000, kText = 0x0100;
constexpr std::uint16_t kHome = 0x0147, kLeft = 0x014B, kRight = 0x014D, kEnd = 0x014F,
                        kDel = 0x0153, kCtrlLeft = 0x0173, kCtrlRight = 0x0174, kBackspace = 0x0008,
                        kCtrlW = 0x0017, kCtrlL = 0x000C, kCtrlBackspace = 0x007F, kTab = 0x0009,
                        kEnter = 0x000D, kEsc = 0x001B, kCaret = 0x005E;

struct Field {
    std::string text;
    std::uint16_t cursor = 0;
    std::uint8_t width = 20;
    std::uint16_t max_length = 200;
    std::uint8_t options = 0;
    std::uint16_t initial_key = 0;
    std::uint16_t start = kText;  // offset of the text in its segment
};

// An editor on a text in a bare memory, its window at row 5, column 10.
class Harness {
  public:
    explicit Harness(const Field& f)
        : memory(std::make_unique<platform::Memory>()),
          port(*memory, kSeg, f.start),
          start(f.start) {
        memory->write_string(platform::FarPtr{kSeg, f.start}, f.text);
        EditSetup setup;
        setup.textSegment = kSeg;
        setup.textStart = f.start;
        setup.cursorIndex = f.cursor;
        setup.maxLength = f.max_length;
        setup.windowColumn = 10;
        setup.windowRow = 5;
        setup.windowWidth = f.width;
        setup.options = f.options;
        setup.initialKey = f.initial_key;
        editor.emplace(*memory, port, setup);
    }

    // Feeds the keys; returns the result if the editing ended.
    std::optional<std::uint16_t> press(std::initializer_list<std::uint16_t> keys) {
        port.keys.insert(port.keys.end(), keys);
        try {
            for (;;)
                if (auto r = editor->RunPass()) return r;
        } catch (const NoMoreKeys&) {
            return std::nullopt;
        }
    }
    void type(const std::string& s) {
        for (const char c : s)
            press({static_cast<std::uint8_t>(c)});
    }
    [[nodiscard]] std::string text() const {
        return memory->read_string(platform::FarPtr{kSeg, start});
    }
    // The window as the screen shows it after a redraw.
    std::string window() {
        editor->RedrawWindow();
        return port.cells(5, 10, editor->WindowWidth());
    }
    [[nodiscard]] int column() const { return editor->CursorColumn(); }
    [[nodiscard]] int index() const { return editor->CursorIndex(); }
    [[nodiscard]] int window_start() const { return editor->WindowStartIndex(); }

    std::unique_ptr<platform::Memory> memory;
    FakeEditorPort port;
    std::uint16_t start;
    std::optional<LineEditor> editor;
};

std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

TEST(Placement, InitialWindowForTheCursor) {
    struct Case {
        std::uint16_t cursor;
        int window_start, column;
    };
    for (const auto& c :
         {Case{8, 0, 8}, Case{15, 5, 10}, Case{25, 11, 14}, Case{0, 0, 0}, Case{30, 11, 19}}) {
        Harness h({letters(30), c.cursor, 20});
        EXPECT_EQ(h.window_start(), c.window_start) << c.cursor;
        EXPECT_EQ(h.column(), c.column) << c.cursor;
    }
    Harness end({letters(30), 25, 20});
    EXPECT_EQ(end.window(), letters(30).substr(11, 19) + " ");
}

TEST(Placement, WidthZeroAndCursorBeyondTheTextAreSafe) {
    Harness zero({"abc", 1, 0});
    EXPECT_EQ(zero.editor->WindowWidth(), 1);
    zero.type("x");
    EXPECT_EQ(zero.text(), "axbc");
    Harness beyond({"abc", 40, 10});
    EXPECT_EQ(beyond.index(), 3);
    beyond.type("d");
    EXPECT_EQ(beyond.text(), "abcd");
}

TEST(Scrolling, TypingPastTheWindowAndATab) {
    Harness h({"", 0, 9});
    h.type("abcdefgh");
    EXPECT_EQ(h.column(), 8);
    h.press({kTab});
    EXPECT_EQ(h.window(), "cdefgh^I ");
    EXPECT_EQ(h.column(), 8);
}

TEST(Scrolling, LeftKeepsTheMarginThenMovesTheColumn) {
    Harness h({letters(40), 40, 20});
    EXPECT_EQ(h.column(), 19);
    std::vector<std::pair<int, int>> seen;  // window start, column after each Left
    for (int i = 0; i < 40; ++i) {
        h.press({kLeft});
        seen.emplace_back(h.window_start(), h.column());
    }
    EXPECT_EQ(seen[13], std::make_pair(21, 5)) << "columns 18 down to 5 first";
    EXPECT_EQ(seen[14], std::make_pair(20, 5)) << "then the window scrolls";
    EXPECT_EQ(seen[34], std::make_pair(0, 5));
    EXPECT_EQ(seen[35], std::make_pair(0, 4)) << "near the text start only the column moves";
    EXPECT_EQ(seen[39], std::make_pair(0, 0));
}

TEST(Scrolling, ControlCharactersAtTheWindowEdges) {
    // A control character half scrolled out on the left shows its letter in the first cell.
    Harness left(
        {"abcdefghijkl\x01"
         "mnopqrstuvwxyz",
         0, 10});
    for (int i = 0; i < 30 && !left.editor->HalfCell(); ++i)
        left.press({kRight});
    ASSERT_TRUE(left.editor->HalfCell());
    EXPECT_EQ(left.window()[0], 'A');
    // One that meets the window's last cell shows only its caret.
    Harness right({"abcdefghi\x02xyz", 0, 10});
    EXPECT_EQ(right.window(), "abcdefghi^");
}

TEST(WordMovement, CtrlLeftAndCtrlRight) {
    Harness back({"foo.bar", 7, 20});
    back.press({kCtrlLeft});
    EXPECT_EQ(back.index(), 4);
    back.press({kCtrlLeft});
    EXPECT_EQ(back.index(), 0);
    Harness forward({"ab  cd", 0, 20});
    forward.press({kCtrlRight});
    EXPECT_EQ(forward.index(), 4);
    forward.press({kCtrlRight});
    EXPECT_EQ(forward.index(), 6);
}

// Words of thousands of letters: the window follows the cursor over the whole word, and a
// word deleted backwards goes in one piece, leaving NULs behind the new end as deleting one
// character at a time does.
TEST(WordMovement, WordsOfThousandsOfLetters) {
    const std::string a(5000, 'a'), b(5000, 'b'), c(5000, 'c');
    Harness h({a + " " + b + " " + c, 15002, 20, 20000});
    struct Step {
        std::uint16_t key;
        int index, window_start, column, length;
    };
    const Step steps[] = {
        {kCtrlLeft, 10002, 9997, 5, 15002},   {kCtrlLeft, 5001, 4996, 5, 15002},
        {kCtrlRight, 10002, 9988, 14, 15002}, {kCtrlBackspace, 5001, 4996, 5, 10001},
        {kCtrlRight, 10001, 9982, 19, 10001},
    };
    for (const auto& step : steps) {
        h.press({step.key});
        EXPECT_EQ(h.index(), step.index) << step.key;
        EXPECT_EQ(h.window_start(), step.window_start) << step.key;
        EXPECT_EQ(h.column(), step.column) << step.key;
        EXPECT_EQ(h.editor->TextLength(), step.length) << step.key;
    }
    EXPECT_TRUE(h.text() == a + " " + c);
    ASSERT_EQ(h.port.deletions.size(), 1u);
    EXPECT_EQ(h.port.deletions[0].first_index, 5001);
    EXPECT_TRUE(h.port.deletions[0].text == b + " ") << "the word and the separator after it";
    const auto after_end = h.memory->read_bytes(
        platform::FarPtr{kSeg, static_cast<std::uint16_t>(kText + 10001)}, 5002);
    EXPECT_EQ(after_end, std::vector<std::uint8_t>(5002, 0));
}

TEST(Deletion, WordsLinesAndTheHookSeesWhatGoes) {
    struct Case {
        const char* name;
        std::string text;
        std::uint16_t cursor;
        std::uint16_t key;
        std::string after;
        testing::Deletion hook;
        int column;
    };
    const Case cases[] = {
        {"Ctrl-W", "foo bar", 0, kCtrlW, "bar", {0, "foo ", 4, 1}, 0},
        {"Ctrl-Backspace", "foo bar", 7, kCtrlBackspace, "foo ", {4, "bar", 3, 0}, 4},
        {"Ctrl-L", "hello", 3, kCtrlL, "", {0, "hello", 5, 1}, 0},
        {"Del", "abc", 1, kDel, "ac", {1, "b", 1, 1}, 1},
        {"Backspace", "abc", 2, kBackspace, "ac", {1, "b", 1, 0}, 1},
        {"Ctrl-End", "abcdef", 2, 0x0175, "ab", {2, "cdef", 4, 1}, 2},
        {"Ctrl-B", "abcdef", 2, 0x0002, "cdef", {0, "ab", 2, 0}, 0},
    };
    for (const auto& c : cases) {
        Harness h({c.text, c.cursor, 20});
        h.press({c.key});
        EXPECT_EQ(h.text(), c.after) << c.name;
        ASSERT_EQ(h.port.deletions.size(), 1u) << c.name;
        const auto& d = h.port.deletions[0];
        EXPECT_EQ(d.first_index, c.hook.first_index) << c.name;
        EXPECT_EQ(d.text, c.hook.text) << c.name;
        EXPECT_EQ(d.al, c.hook.al) << c.name;
        EXPECT_EQ(d.ah, c.hook.ah) << c.name;
        EXPECT_EQ(h.column(), c.column) << c.name;
    }
    Harness nothing({"abc", 0, 20});
    nothing.press({kBackspace, 0x0002});
    EXPECT_TRUE(nothing.port.deletions.empty()) << "nothing to delete, no hook call";
}

TEST(InsertState, BackspaceWithInsertOffOnlyMovesAndTypingOverwrites) {
    Harness h({"abc", 2, 20});
    h.port.insert = false;
    h.press({kBackspace});
    EXPECT_EQ(h.text(), "abc");
    EXPECT_EQ(h.index(), 1);
    h.type("X");
    EXPECT_EQ(h.text(), "aXc");
    h.press({kEnd});
    h.type("d");
    EXPECT_EQ(h.text(), "aXcd") << "at the end typing inserts";
}

TEST(Typing, CaretPrefixTabAndKeysWithoutMeaning) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        std::string text;
        std::string window;
    };
    const Case cases[] = {
        {"caret a", {kCaret, 'a'}, "\x01", "^A"},
        {"caret caret", {kCaret, kCaret}, "^", "^ "},
        {"caret grave", {kCaret, '`'}, "`", "` "},
        {"caret at", {kCaret, '@'}, "@", "@ "},
        {"caret then Left", {'x', kCaret, kLeft, 'y'}, "yx", "yx"},
        {"caret underscore", {kCaret, '_'}, "\x1F", "^_"},
        {"tab", {kTab}, "\t", "^I"},
        {"enter and esc not ending", {kEnter, kEsc, 0x0001, 0x0148}, "", "  "},
    };
    for (const auto& c : cases) {
        Harness h({"", 0, 20});
        h.port.end_keys = {0x011B};
        for (const auto k : c.keys)
            h.press({k});
        EXPECT_EQ(h.text(), c.text) << c.name;
        EXPECT_EQ(h.window().substr(0, 2), c.window) << c.name;
    }
}

TEST(Runs, InsertTextAndPutTheCursorBack) {
    Harness back({"xy", 1, 20});
    back.press({KeyRunStart, 0x0001, 'a', 'b', KeyRunEnd});
    EXPECT_EQ(back.text(), "xaby");
    EXPECT_EQ(back.index(), 1);
    Harness stay({"xy", 1, 20});
    stay.port.insert = false;  // runs insert whatever the Insert state
    stay.press({KeyRunStart, 0x0000, 'a', 0x0008, 'b', KeyRunEnd});
    EXPECT_EQ(stay.text(), "xa\bby");
    EXPECT_EQ(stay.index(), 4);
    EXPECT_EQ(stay.window().substr(0, 6), "xa^Hby");
    Harness keep({"ab", 1, 20});
    keep.port.flags = kRunCursorBack;
    keep.press({KeyRunStart, 0x00FF, KeyRunEnd});
    EXPECT_EQ(keep.index(), 1) << "an empty run moves nothing";
    EXPECT_EQ(keep.port.flags & kRunCursorBack, kRunCursorBack) << "FFh keeps the mode";
    Harness deletes({"abc", 1, 20});
    deletes.press({KeyRunStart, 0x0000, 0x0153, 0x0175, kCaret, 0x0017, KeyRunEnd});
    EXPECT_EQ(deletes.text(),
              "a^\x17"
              "bc")
        << "no deleting inside a run; controls are typed";
}

TEST(Runs, ANulInsideARunIsIgnored) {
    Harness h({"abc", 1, 20});
    h.press({KeyRunStart, 0x0001, 'x', 0x0000, 'y', KeyRunEnd});
    EXPECT_EQ(h.text(), "axybc");
    EXPECT_EQ(h.index(), 1) << "the NUL did not count";
}

TEST(Runs, RestoreWhatTheHookSaw) {
    Harness h({"foo bar", 0, 20});
    h.press({kCtrlW});
    const auto d = h.port.deletions.at(0);
    h.press({KeyRunStart, d.ah});
    for (const char c : d.text)
        h.press({static_cast<std::uint8_t>(c)});
    h.press({KeyRunEnd});
    EXPECT_EQ(h.text(), "foo bar");
    EXPECT_EQ(h.index(), 0);
}

TEST(ReplaceOnFirstKey, OnlyATypedFirstKeyEmptiesTheText) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        std::string text;
    };
    const Case cases[] = {
        {"z", {'z'}, "z"},
        {"Left then z", {kLeft, 'z'}, "hellzo"},
        {"Esc empties and types nothing", {kEsc}, ""},
        {"caret keeps the text", {kCaret}, "hello"},
    };
    for (const auto& c : cases) {
        Harness h({"hello", 5, 20, 200, field_block::kReplaceOnFirstKey});
        h.port.end_keys = {0x4400};
        for (const auto k : c.keys)
            h.press({k});
        EXPECT_EQ(h.text(), c.text) << c.name;
    }
}

TEST(EmptyFieldEnd, ArmedOnlyOnceAKeyWasTyped) {
    Harness h({"a", 1, 20});
    h.port.end_keys = {KeyFieldEmpty, kEnter};
    EXPECT_EQ(h.press({kBackspace}), std::nullopt) << "goes on reading keys";
    EXPECT_EQ(h.press({'b', kBackspace}), KeyFieldEmpty);
    Harness initial({"a", 1, 20, 200, 0, kBackspace});
    initial.port.end_keys = {KeyFieldEmpty};
    EXPECT_EQ(initial.press({}), KeyFieldEmpty);
    EXPECT_EQ(initial.port.keys_read, 0) << "keySource never called";
    Harness any({"abc", 0, 20});
    any.port.end_keys = {};
    EXPECT_EQ(any.press({kLeft}), kLeft) << "an empty endKeys list takes every key";
}

TEST(MaxLength, InsertDropsOverwriteStillReplaces) {
    Harness h({"abc", 1, 20, 3});
    h.type("x");
    EXPECT_EQ(h.text(), "abc");
    h.press({kEnd});
    h.type("y");
    EXPECT_EQ(h.text(), "abc");
    h.port.insert = false;
    h.press({kHome});
    h.type("XY");
    EXPECT_EQ(h.text(), "XYc");
}

// A text whose NUL is the last byte of its segment, or that runs to the segment's end without
// one, ends at offset FFFFh: every deletion still ends, and the text stays terminated inside
// the segment.
TEST(SegmentEnd, DeletionsEndWhenTheTextEndsAtTheLastByte) {
    struct Case {
        const char* name;
        std::initializer_list<std::uint16_t> keys;
        const char* left;
    };
    const Case cases[] = {
        {"Del", {kHome, kDel}, "bcdefghijklmno"},
        {"Backspace", {kBackspace}, "abcdefghijklmn"},
        {"Ctrl-E", {kHome, kRight, 0x0005}, "a"},
        {"Ctrl-W", {kHome, kCtrlW}, ""},
        {"Ctrl-L", {kCtrlL}, ""},
        {"Ctrl-B", {0x0002}, ""},
        {"Ctrl-Backspace", {kCtrlBackspace}, ""},
    };
    const std::string text = letters(15);
    for (const bool terminated : {true, false})
        for (const auto& c : cases) {
            // 15 letters from FFF0h: the NUL falls on FFFFh, or a 16th letter stands there.
            Harness h({terminated ? text : text + "p", 15, 20, 200, 0, 0, 0xFFF0});
            h.press(c.keys);
            EXPECT_EQ(h.text(), c.left) << c.name << (terminated ? "" : ", unterminated");
            EXPECT_EQ(h.editor->TextLength(), std::string(c.left).size()) << c.name;
        }
    // Nothing can be inserted there, and a text that starts on the last byte stays empty.
    Harness full({text, 15, 20, 200, 0, 0, 0xFFF0});
    full.type("z");
    EXPECT_EQ(full.text(), text);
    Harness last({"", 0, 20, 200, 0, 0, 0xFFFF});
    last.press({kDel, kBackspace, 'a', kCtrlL});
    EXPECT_EQ(last.editor->TextLength(), 0);
}

// After every key: the window never starts before the text, the cursor's character is shown
// from its first cell, the cursor column is the cells from the window's first cell and lies in
// the window, and at the text start the window starts there too.
TEST(Invariants, HoldAfterEveryKeyForRandomTextsWidthsAndKeys) {
    std::mt19937 rng(20261222);
    constexpr std::uint16_t kKeys[] = {kLeft,      kRight,     kHome,  kEnd,   kCtrlLeft,
                                       kCtrlRight, kBackspace, kDel,   kCtrlW, kCtrlBackspace,
                                       kTab,       kCaret,     'a',    'b',    ' ',
                                       '.',        'Z',        0x0175, 0x0177};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 40);
        for (int i = 0; i < length; ++i) {
            const unsigned kind = rng() % 6;
            text.push_back(kind == 0 ? static_cast<char>(1 + rng() % 31)
                                     : static_cast<char>('a' + rng() % 26));
        }
        int width = 1 + static_cast<int>(rng() % 30);
        if (rng() % 2 && width > 2) {  // a frame takes two cells, a prompt some more
            width -= 2;
            const int prompt = static_cast<int>(rng() % 6);
            if (prompt > 0 && width >= 2) width -= std::min(prompt, width - 2);
        }
        Harness h({text, static_cast<std::uint16_t>(rng() % (length + 1)),
                   static_cast<std::uint8_t>(width), 60});
        h.port.end_keys = {0x4400};
        const auto check = [&](const std::string& when) {
            const LineEditor& e = *h.editor;
            const int start = e.WindowStartIndex(), cursor = e.CursorIndex();
            const std::string where = when + " text length " + std::to_string(e.TextLength()) +
                                      " width " + std::to_string(width) + " round " +
                                      std::to_string(round);
            ASSERT_LE(start, e.TextLength()) << where;
            ASSERT_TRUE(cursor > start || (cursor == start && !e.HalfCell())) << where;
            ASSERT_EQ(e.CursorColumn(), e.CellsFromWindow(static_cast<std::uint16_t>(cursor)))
                << where;
            ASSERT_LT(e.CursorColumn(), e.WindowWidth()) << where;
            if (cursor == 0) {
                ASSERT_TRUE(start == 0 && !e.HalfCell()) << where;
            }
        };
        check("at entry");
        for (int k = 0; k < 60; ++k) {
            h.port.insert = rng() % 4 != 0;
            std::uint16_t key = kKeys[rng() % std::size(kKeys)];
            if (rng() % 10 == 0) {
                // A short run of control characters.
                h.press({KeyRunStart, static_cast<std::uint16_t>(rng() % 2)});
                for (int i = 0; i < 3; ++i)
                    h.press({static_cast<std::uint16_t>(1 + rng() % 31)});
                key = KeyRunEnd;
            }
            h.press({key});
            check("after key " + std::to_string(key));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace tsrdesk::uiserv
