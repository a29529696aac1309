// The console helpers, called directly as uiserv's dialogs call them.
#include <gtest/gtest.h>

#include "support/screen_region.h"
#include "uiserv/console.h"
#include "uiserv_fixture.h"

namespace tsrdesk::uiserv {
namespace {

using support::shows;
using support::whole_rows;
using testing::UiservMachine;
using namespace platform;

using Pic = std::vector<std::string>;

TEST(PutCharAndSetCursor, WriteThroughTheBiosOnPageZero) {
    UiservMachine u;
    const Registers in = u.helper(
        [](Machine& m, Registers& r) {
            SetCursor(m, r);
            r.ax = 'A';
            PutChar(m, r);
            r.ax = 0x0D;
            PutChar(m, r);
        },
        [](Registers& r) {
            r.dx = 0x0305;
            r.bx = 0x0700;
        });
    EXPECT_TRUE(shows(u.machine.screen(), whole_rows(2, 3), {"", "     A", ""}));
    EXPECT_EQ(u.cursor(), 0x0300);
    EXPECT_EQ(in.bx, 0x0700);
}

TEST(ClearInterior, BlanksInsideTheFrameKeepingAttributes) {
    struct Case {
        const char* name;
        void (*fn)(Machine&, const Registers&);
        std::uint16_t dx, cx;
        Pic picture;
    };
    const Case cases[] = {
        {"box interior: CH rows of CL + 2 cells",
         ClearBoxInterior,
         0x0000,
         0x0202,
         {"######", "#    #", "#    #", "######"}},
        {"box interior: CH = 0",
         ClearBoxInterior,
         0x0000,
         0x0002,
         {"######", "######", "######", "######"}},
        {"rect interior",
         ClearRectInterior,
         0x0000,
         0x0304,
         {"######", "#   ##", "#   ##", "######"}},
        {"rect without an inside row",
         ClearRectInterior,
         0x0000,
         0x0104,
         {"######", "######", "######", "######"}},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.fill_screen('#', 0x1E);
        Registers r = u.machine.caller_registers();
        r.dx = c.dx;
        r.cx = c.cx;
        const Registers before = r;
        c.fn(u.machine, r);
        EXPECT_TRUE(
            shows(u.machine.screen(), {0, 0, 4, 6}, c.picture, {"y", "y", "y", "y"}, {{'y', 0x1E}}))
            << c.name;
        EXPECT_EQ(r, before) << c.name;
    }
}

TEST(PutCentredTitle, CentresWithBlanksAndSkipsEmptyTitles) {
    struct Case {
        std::string title;
        std::uint8_t width;
        std::string row;
        std::uint16_t si_after;
    };
    const Case cases[] = {
        {"", 10, "", 0x0101},
        {"ab", 10, "     ab", 0x0103},               // offset (10 - 2 + 1) >> 1 = 4
        {"abc", 10, "     abc", 0x0104},             // (10 - 3 + 1) >> 1 = 4
        {"abcdefghij", 10, "  abcdefghij", 0x010B},  // offset 0 becomes 1
        {"abcdefghijkl", 10, "", 0x010D},            // (10 - 12 + 1) is FFh in 8 bits: offset 7Fh
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.put(0x100, c.title + std::string(1, '\0'));
        const Registers r = u.helper(PutCentredTitle, [&](Registers& rr) {
            rr.si = 0x100;
            rr.dx = 0x0200;
            rr.cx = c.width;
            rr.ax = 0x1234;
            rr.bx = 0x5678;
        });
        EXPECT_EQ(r.si, c.si_after) << c.title;
        EXPECT_EQ(r.bh(), 0) << c.title;
        EXPECT_EQ(r.ax, 0x1234);
        if (c.title.size() <= 10) {
            EXPECT_TRUE(shows(u.machine.screen(), whole_rows(1, 3), {"", c.row, ""})) << c.title;
        }
    }
}

TEST(MeasureText, WidthsAndCounts) {
    struct Case {
        const char* name;
        std::string first;
        std::string second;  // empty: DI = FFFFh
        std::uint16_t ax_in, cx;
        std::uint8_t ah, al;
    };
    const Case cases[] = {
        {"only an empty title", std::string("\0\0", 2), "", 0x0000, 0x0000, 0, 0},
        {"title wider than lines", std::string("Title!\0ab\0abcd\0\0", 16), "", 0x0077, 0x0206, 6,
         0x77},
        {"line wider", std::string("T\0abcdefg\0\0", 11), "", 0x0000, 0x0107, 7, 0},
        {"second list in display width", std::string("T\0abc\0\0", 7),
         std::string("x\x01y\0z\0\0", 7), 0x0000, 0x0108, 3, 4},
        {"empty second list", std::string("T\0abc\0\0", 7), std::string("\0", 1), 0x0000, 0x0104, 3,
         0},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.put(0x100, c.first);
        u.put(0x800, c.second);
        const Registers r = u.helper(MeasureText, [&](Registers& rr) {
            rr.si = 0x100;
            rr.di = c.second.empty() ? 0xFFFF : 0x800;
            rr.ax = c.ax_in;
            rr.bx = 0x4321;
        });
        EXPECT_EQ(r.cx, c.cx) << c.name;
        EXPECT_EQ(r.ah(), c.ah) << c.name;
        EXPECT_EQ(r.al(), c.al) << c.name;
        EXPECT_EQ(r.bx, 0x4321) << c.name;
        EXPECT_EQ(r.si, 0x100) << c.name;
    }
}

TEST(DrawTitledBox, TitleCentredOnTheTopEdgeInCaretForm) {
    struct Case {
        const char* name;
        std::string title;
        std::uint16_t cx;
        Pic box;  // rows 0-3
    };
    const Case cases[] = {
        {"plain",
         "Hi",
         0x0209,
         {"┌── Hi ──┐", "│        │", "└────────┘", ""}},  // inner 8, m 4, column 1 + 2
        {"empty title", "", 0x0209, {"┌────────┐", "│        │", "└────────┘", ""}},
        {"caret form takes two of the len cells",
         "a\x02",
         0x020A,
         {"┌── a^ ───┐", "│         │", "└─────────┘", ""}},
        {"control character in caret form",
         "\x02"
         "a",
         0x020A,
         {"┌── ^B ───┐", "│         │", "└─────────┘", ""}},
        {"control character cut to its caret",
         "ab\x03",
         0x0207,
         {"┌ ab^ ─┐", "│      │", "└──────┘", ""}},
        {"longer than the frame runs past the corner",
         "abcdefgh",
         0x0205,
         {"┌ abcdefgh", "│    │", "└────┘", ""}},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.put(0x100, c.title + std::string("\0next", 5));
        const Registers r = u.helper(DrawTitledBox, [&](Registers& rr) {
            rr.ax = 0x0000;
            rr.si = 0x100;
            rr.dx = 0x0000;
            rr.cx = c.cx;
        });
        EXPECT_TRUE(shows(u.machine.screen(), whole_rows(0, 4), c.box)) << c.name;
        EXPECT_EQ(r.di, 0x100 + c.title.size() + 1) << c.name;
        EXPECT_EQ(r.si, 0x100) << c.name;
    }
}

TEST(StringHelpers, StrLenMinSigned) {
    UiservMachine u;
    u.put(0x200, std::string("hello\0", 6));
    const Registers len = u.helper(StrLen, [](Registers& r) { r.di = 0x200; });
    EXPECT_EQ(len.ax, 5);
    EXPECT_EQ(len.cx, 5);
    EXPECT_EQ(len.di, 0x200);
    struct Case {
        std::uint16_t ax, bx, min;
    };
    for (const auto& c :
         {Case{1, 2, 1}, Case{0xFFFF, 1, 0xFFFF}, Case{0x7FFF, 0x8000, 0x8000}, Case{5, 5, 5}}) {
        const Registers r = u.helper(MinSigned, [&](Registers& rr) {
            rr.ax = c.ax;
            rr.bx = c.bx;
        });
        EXPECT_EQ(r.ax, c.min);
        EXPECT_EQ(r.bx, c.bx);
    }
}

TEST(MoveBytes, OverlappingCopiesMatchACopyThroughABuffer) {
    struct Case {
        std::uint16_t si, di, cx;
    };
    for (const auto& c : {Case{0x10, 0x14, 8}, Case{0x14, 0x10, 8}, Case{0x10, 0x10, 8},
                          Case{0x10, 0x30, 0}, Case{0x10, 0x11, 12}}) {
        UiservMachine u;
        std::string original;
        for (int i = 0; i < 64; ++i)
            original.push_back(static_cast<char>('A' + i % 26));
        u.put(0, original);
        std::string expected = original;
        const std::string piece = original.substr(c.si, c.cx);
        expected.replace(c.di, c.cx, piece);
        u.helper([](Machine& m, Registers& r) { MoveBytes(m, r); },
                 [&](Registers& r) {
                     r.si = c.si;
                     r.di = c.di;
                     r.cx = c.cx;
                     r.ds = 0x1234;
                 });
        const auto bytes = u.machine.memory().read_bytes(FarPtr{u.data_segment, 0}, 64);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << c.si << "->" << c.di;
    }
}

TEST(FindWord, SearchesBeforeTheEndWord) {
    struct Case {
        std::vector<std::uint16_t> words;
        std::uint16_t ax;
        bool found;
    };
    const Case cases[] = {
        {{0x0000}, 0x1234, true},
        {{0x0001, 0x0000}, 0x0002, false},
        {{0x0001, 0x0000}, 0x0001, true},
        {{0x011B, 0x1C0D, 0x0000}, 0x1C0D, true},
        {{0x011B, 0x0000, 0x1C0D, 0x0000}, 0x1C0D, false},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        for (std::size_t i = 0; i < c.words.size(); ++i)
            u.machine.memory().write16(
                FarPtr{u.data_segment, static_cast<std::uint16_t>(0x40 + 2 * i)}, c.words[i]);
        Registers r = u.machine.caller_registers();
        r.es = u.data_segment;
        r.di = 0x40;
        r.ax = c.ax;
        EXPECT_EQ(FindWord(u.machine, r), c.found) << std::hex << c.ax;
    }
}

}  // namespace
}  // namespace tsrdesk::uiserv
