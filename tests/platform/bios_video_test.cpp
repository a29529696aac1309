// INT 10h: teletype wrap and scroll, write character, cursor and shape, modes and pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/bda.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;
using testing::screen_row;

void set_cursor(Machine& m, int row, int column, int page = 0) {
    call_int(m, 0x10, [&](Registers& r) {
        r.ax = 0x0200;
        r.set_bh(static_cast<std::uint8_t>(page));
        r.set_dh(static_cast<std::uint8_t>(row));
        r.set_dl(static_cast<std::uint8_t>(column));
    });
}

std::uint16_t cursor(Machine& m, int page = 0) {
    return call_int(m, 0x10,
                    [&](Registers& r) {
                        r.ax = 0x0300;
                        r.set_bh(static_cast<std::uint8_t>(page));
                    })
        .dx;
}

void teletype(Machine& m, std::string_view text) {
    for (const char c : text)
        call_int(m, 0x10, static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)));
}

Cell cell(Machine& m, int row, int column) {
    return m.screen().cell(row, column);
}

TEST(Teletype, ControlCharactersMoveTheCursor) {
    struct Case {
        const char* name;
        int row, column;
        std::uint8_t ch;
        int want_row, want_column;
    };
    const Case cases[] = {
        {"printable advances", 3, 5, 'x', 3, 6},
        {"backspace moves left", 3, 5, 0x08, 3, 4},
        {"backspace stops at column 0", 3, 0, 0x08, 3, 0},
        {"carriage return", 3, 40, 0x0D, 3, 0},
        {"line feed keeps the column", 3, 40, 0x0A, 4, 40},
        {"wrap at the last column", 3, 79, 'x', 4, 0},
    };
    for (const auto& c : cases) {
        Machine m;
        set_cursor(m, c.row, c.column);
        call_int(m, 0x10, static_cast<std::uint16_t>(0x0E00 | c.ch));
        EXPECT_EQ(cursor(m), Registers::word(static_cast<std::uint8_t>(c.want_row),
                                             static_cast<std::uint8_t>(c.want_column)))
            << c.name;
    }
}

TEST(Teletype, ScrollsFromTheBottomRowWithTheAttributeAtTheCursor) {
    Machine m;
    set_cursor(m, 0, 0);
    teletype(m, "top line");
    set_cursor(m, 24, 0);
    // Give the cell under the cursor a colour: the new bottom line takes it.
    call_int(m, 0x10, [](Registers& r) {
        r.ax = 0x0900 | ' ';
        r.bx = 0x001E;
        r.cx = 1;
    });
    teletype(m, "bottom\r\n");
    EXPECT_EQ(screen_row(m, 23), "bottom");
    EXPECT_EQ(screen_row(m, 24), "");
    EXPECT_EQ(cell(m, 24, 0).attribute, 0x1E);
    EXPECT_EQ(cell(m, 24, 79).attribute, 0x1E);
    EXPECT_EQ(screen_row(m, 0), "") << "the top line scrolled away";
    EXPECT_EQ(cursor(m), 0x1800);
}

TEST(Teletype, WrapInTheLastCellScrollsButParkedCursorNever) {
    Machine m;
    set_cursor(m, 24, 79);
    teletype(m, "Z");
    EXPECT_EQ(screen_row(m, 23).back(), 'Z');
    EXPECT_EQ(cursor(m), 0x1800);

    Machine parked;
    teletype(parked, "keep");
    set_cursor(parked, 0x25, 0);
    teletype(parked, "hidden\r\n");
    EXPECT_EQ(screen_row(parked, 0), "keep") << "a cursor below the screen never scrolls";
    EXPECT_EQ(cursor(parked), 0x2600);
    EXPECT_FALSE(parked.screen().cursor_visible());
}

TEST(Teletype, BellBeepsAndLeavesTheCursor) {
    Machine m;
    set_cursor(m, 2, 2);
    teletype(m, "\a");
    EXPECT_EQ(cursor(m), 0x0202);
    const auto tones = m.speaker().tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].divisor, 0x0533);
    EXPECT_NEAR(std::chrono::duration<double>(tones[0].length).count(), 0.5, 0.01);
}

// Functions 06h and 07h against a model of the screen: every cell inside the window comes
// from `lines` rows below (up) or above (down), or is a blank in the attribute; every cell
// outside stays. Windows as wide as the screen and narrower ones, one line, several and all.
TEST(ScrollWindow, MovesTheWindowsRowsAndBlanksTheRest) {
    struct Case {
        bool up;
        int lines, top, left, bottom, right;
    };
    const Case cases[] = {
        {true, 1, 0, 0, 24, 79},   {false, 1, 0, 0, 24, 79}, {true, 3, 5, 0, 12, 79},
        {false, 4, 5, 0, 12, 79},  {true, 0, 2, 0, 6, 79},   {true, 2, 3, 10, 20, 40},
        {false, 2, 3, 10, 20, 40}, {true, 30, 1, 0, 9, 79},  {false, 1, 20, 0, 30, 90},
    };
    const auto original = [](int row, int column) {
        return Cell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                    static_cast<std::uint8_t>(row + 1)};
    };
    for (const Case& c : cases) {
        Machine m;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                const Cell cell = original(row, column);
                m.memory().write8(
                    FarPtr{0xB800, static_cast<std::uint16_t>((row * 80 + column) * 2)},
                    cell.character);
                m.memory().write8(
                    FarPtr{0xB800, static_cast<std::uint16_t>((row * 80 + column) * 2 + 1)},
                    cell.attribute);
            }
        call_int(m, 0x10, [&](Registers& r) {
            r.ax = static_cast<std::uint16_t>((c.up ? 0x0600 : 0x0700) | c.lines);
            r.bx = 0x4F00;
            r.set_ch(static_cast<std::uint8_t>(c.top));
            r.set_cl(static_cast<std::uint8_t>(c.left));
            r.set_dh(static_cast<std::uint8_t>(c.bottom));
            r.set_dl(static_cast<std::uint8_t>(c.right));
        });
        const int bottom = std::min(c.bottom, 24), right = std::min(c.right, 79);
        const int height = bottom - c.top + 1;
        const int lines = c.lines == 0 || c.lines > height ? height : c.lines;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                Cell want = original(row, column);
                if (row >= c.top && row <= bottom && column >= c.left && column <= right) {
                    const int source = c.up ? row + lines : row - lines;
                    want = source >= c.top && source <= bottom ? original(source, column)
                                                               : Cell{' ', 0x4F};
                }
                ASSERT_EQ(m.screen().cell(row, column), want)
                    << (c.up ? "up " : "down ") << c.lines << " in " << c.top << "," << c.left
                    << "-" << c.bottom << "," << c.right << ": row " << row << " column " << column;
            }
    }
}

TEST(WriteCharacter, WritesCopiesFromTheCursorWithoutMovingIt) {
    struct Case {
        const char* name;
        int column;
        std::uint16_t count;
        std::string row3, row4;
    };
    const Case cases[] = {
        {"three copies", 10, 3, std::string(10, ' ') + "###", ""},
        {"zero writes nothing", 10, 0, "", ""},
        {"past the row end goes on below", 78, 4, std::string(78, ' ') + "##", "##"},
    };
    for (const auto& c : cases) {
        Machine m;
        set_cursor(m, 3, c.column);
        call_int(m, 0x10, [&](Registers& r) {
            r.ax = 0x0A00 | '#';
            r.cx = c.count;
        });
        EXPECT_EQ(screen_row(m, 3), c.row3) << c.name;
        EXPECT_EQ(screen_row(m, 4), c.row4) << c.name;
        EXPECT_EQ(cursor(m), Registers::word(3, static_cast<std::uint8_t>(c.column))) << c.name;
        EXPECT_EQ(cell(m, 3, c.column).attribute, 0x07) << c.name << ": attribute unchanged";
    }
}

TEST(WriteCharacter, RunsPastTheBottomIntoMemoryWithoutScrolling) {
    Machine m;
    teletype(m, "first");
    set_cursor(m, 24, 70);
    call_int(m, 0x10, [](Registers& r) {
        r.ax = 0x0A00 | '*';
        r.cx = 30;
    });
    EXPECT_EQ(screen_row(m, 0), "first");
    EXPECT_EQ(m.memory().read8(FarPtr{0xB800, 25 * 160 + 2 * 5}), '*');
}

TEST(Cursor, PositionPerPageAndShapeAreStoredVerbatim) {
    Machine m;
    set_cursor(m, 0x25, 0x63, 3);
    EXPECT_EQ(cursor(m, 3), 0x2563);
    EXPECT_EQ(cursor(m, 0), 0x0000);
    EXPECT_EQ(m.segment(bda::kSegment).get(bda::cursor_position(3)), 0x2563);

    call_int(m, 0x10, [](Registers& r) {
        r.ax = 0x0100;
        r.cx = 0x2000;
    });
    const Registers r = call_int(m, 0x10, 0x0300);
    EXPECT_EQ(r.cx, 0x2000);
    EXPECT_FALSE(m.screen().cursor_visible()) << "bit 5 of the start line hides the cursor";
    call_int(m, 0x10, [](Registers& rr) {
        rr.ax = 0x0100;
        rr.cx = 0x0607;
    });
    set_cursor(m, 5, 7);
    const Screen s = m.screen();
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_column(), 7);
}

TEST(VideoMode, SetsTheDataAreaAndClearsTextMemory) {
    struct Case {
        std::uint8_t al;
        std::uint8_t mode;
        std::uint16_t columns;
        std::uint16_t crtc;
        std::uint16_t shape;
        bool cleared;
    };
    const Case cases[] = {
        {0x03, 3, 80, 0x3D4, 0x0607, true},  {0x01, 1, 40, 0x3D4, 0x0607, true},
        {0x07, 7, 80, 0x3B4, 0x0B0C, true},  {0x83, 3, 80, 0x3D4, 0x0607, false},
        {0x04, 4, 40, 0x3D4, 0x0607, false},
    };
    for (const auto& c : cases) {
        Machine m;
        teletype(m, "old");
        m.memory().write8(FarPtr{0xB000, 0}, 'M');
        call_int(m, 0x10, c.al);
        const SegmentView bda = m.segment(bda::kSegment);
        EXPECT_EQ(bda.get(bda::kVideoMode), c.mode);
        EXPECT_EQ(bda.get(bda::kColumns), c.columns);
        EXPECT_EQ(bda.get(bda::kCrtcBase), c.crtc);
        EXPECT_EQ(bda.get(bda::kCursorShape), c.shape);
        const std::uint16_t segment = c.mode == 7 ? 0xB000 : 0xB800;
        const std::uint8_t first = m.memory().read8(FarPtr{segment, 0});
        EXPECT_EQ(first == ' ', c.cleared) << "mode " << int(c.al);
        const Registers r = call_int(m, 0x10, 0x0F00);
        EXPECT_EQ(r.al(), c.al) << "AH=0Fh gives the mode with bit 7 as set";
        EXPECT_EQ(r.ah(), c.columns);
    }
}

TEST(Pages, EachPageHasItsOwnTextAndCursor) {
    Machine m;
    teletype(m, "page zero");
    call_int(m, 0x10, 0x0502);
    teletype(m, "page two");
    EXPECT_EQ(screen_row(m, 0), "page two");
    EXPECT_EQ(m.memory().read8(FarPtr{0xB800, 0x2000}), 'p');
    EXPECT_EQ(cursor(m, 2), 0x0008);
    EXPECT_EQ(cursor(m, 0), 0x0009);
    EXPECT_EQ(call_int(m, 0x10, 0x0F00).bh(), 2);
    call_int(m, 0x10, 0x0500);
    EXPECT_EQ(screen_row(m, 0), "page zero");
    EXPECT_EQ(m.screen().cursor_column(), 9);
}

TEST(VideoService, KeepsEveryRegisterItDoesNotReturn) {
    Machine m;
    for (const std::uint16_t ax : {0x0E41, 0x0200, 0x0100, 0x0A41, 0x0941, 0x0601, 0x0500}) {
        Registers in = m.caller_registers();
        in.ax = ax;
        in.bx = 0x0007;
        in.cx = 0x0001;
        in.dx = 0x0102;
        in.si = 0x1111;
        in.di = 0x2222;
        in.bp = 0x3333;
        Registers out = in;
        m.interrupt(0x10, out);
        EXPECT_EQ(out, in) << "AX=" << std::hex << ax;
    }
}

}  // namespace
}  // namespace tsrdesk::platform
