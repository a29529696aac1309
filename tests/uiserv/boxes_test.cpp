// DrawBox, SaveRestoreRect and BoxGeometry, with screens compared cell by cell.
#include <gtest/gtest.h>

#include "support/screen_region.h"
#include "support/text_page.h"
#include "uiserv_fixture.h"

namespace tsrdesk::uiserv {
namespace {

using support::shows;
using support::whole_rows;
using testing::UiservMachine;
using namespace platform;

using Pic = std::vector<std::string>;

// `count` times `piece`.
std::string times(int count, const std::string& piece) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

Registers draw_box(UiservMachine& u, std::uint8_t style, std::uint16_t top_left,
                   std::uint16_t bottom_right, std::uint8_t page = 0) {
    return u.call([&](Registers& r) {
        r.ax = static_cast<std::uint16_t>(0x0900 | style);
        r.dx = top_left;
        r.cx = bottom_right;
        r.bx = static_cast<std::uint16_t>(page << 8);
    });
}

TEST(DrawBox, FramesOfEachStyle) {
    struct Case {
        const char* name;
        std::uint8_t style;
        std::uint16_t dx, cx;
        Pic picture;  // rows 0-3, columns 0-5 of a screen of dots
        std::uint16_t cursor;
    };
    const Case cases[] = {
        {"single 3x4", 0, 0x0000, 0x0203, {"┌──┐..", "│..│..", "└──┘..", "......"}, 0x0203},
        {"double", 1, 0x0000, 0x0304, {"╔═══╗.", "║...║.", "║...║.", "╚═══╝."}, 0x0304},
        {"two by two: only corners",
         0,
         0x0101,
         0x0202,
         {"......", ".┌┐...", ".└┘...", "......"},
         0x0202},
        {"caller's frame characters",
         2,
         0x0000,
         0x0202,
         {"+-+...", "|.|...", "+-+...", "......"},
         0x0202},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.fill_screen('.', 0x1E);
        u.put(0x300, "++++-|");
        const Registers r = u.call([&](Registers& rr) {
            rr.ax = static_cast<std::uint16_t>(0x0900 | c.style);
            rr.dx = c.dx;
            rr.cx = c.cx;
            rr.bx = 0x0000;
            rr.bp = 0x300;
        });
        EXPECT_TRUE(
            shows(u.machine.screen(), {0, 0, 4, 6}, c.picture, {"y", "y", "y", "y"}, {{'y', 0x1E}}))
            << c.name;
        EXPECT_EQ(u.cursor(), c.cursor) << c.name;
        EXPECT_EQ(r.cx, c.cx);
        EXPECT_EQ(r.dx, c.dx);
        EXPECT_EQ(r.bp, 0x300);
    }
}

TEST(DrawBox, RectanglesThatAreNoFrameDrawNothing) {
    struct Case {
        const char* name;
        std::uint16_t dx, cx;
    };
    const Case cases[] = {
        {"one row", 0x0505, 0x0515},
        {"two rows, one column", 0x0505, 0x0605},
        {"bottom above top", 0x0805, 0x0210},
        {"three rows, right left of left", 0x0505, 0x0703},
        {"three rows, one column", 0x0505, 0x0705},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.cursor_to(1, 1);
        const std::string before = u.machine.screen().text();
        draw_box(u, 0, c.dx, c.cx);
        EXPECT_EQ(u.machine.screen().text(), before) << c.name;
        EXPECT_EQ(u.cursor(), 0x0101) << c.name << ": no cursor move";
    }
}

TEST(DrawBox, FrameInTheLastCellDoesNotScroll) {
    UiservMachine u;
    u.fill_screen('.', 0x07);
    draw_box(u, 1, 0x1600, 0x184F);
    const Screen s = u.machine.screen();
    EXPECT_TRUE(shows(s, whole_rows(0), {std::string(80, '.')}));
    EXPECT_TRUE(shows(s, whole_rows(21, 4),
                      {std::string(80, '.'), "╔" + times(78, "═") + "╗",
                       "║" + std::string(78, '.') + "║", "╚" + times(78, "═") + "╝"}));
    EXPECT_EQ(u.cursor(), 0x184F);
}

TEST(DrawBox, OnTheCallersPage) {
    UiservMachine u;
    // Page 1 active, so teletype output lands there too.
    u.machine.memory().write8(FarPtr{0xB800, 0x1000}, '.');
    Registers page = u.machine.caller_registers();
    page.ax = 0x0501;
    u.machine.interrupt(0x10, page);
    draw_box(u, 0, 0x0000, 0x0202, 1);
    EXPECT_TRUE(shows(u.machine.screen(), {0, 0, 4, 5}, {"┌─┐", "│ │", "└─┘", ""}));
    EXPECT_EQ(u.machine.memory().read8(FarPtr{0xB800, 0x0000}), ' ') << "page 0 untouched";
}

// A handler on the timer interrupt draws its own frame (saving and restoring the cursor, as
// a resident program does) while the application's frame is half drawn.
TEST(DrawBox, FrameFromAnInterruptInTheMiddleOfAnotherLeavesBothWhole) {
    UiservMachine u;
    Machine& m = u.machine;
    PitClocks last_tick{-1};
    int nested_frames = 0;
    bool drawing = false;
    const FarPtr previous = m.vector(0x1C);
    m.set_vector(0x1C, m.add_host_routine([&](Machine& mm, Registers& r) {
        last_tick = mm.now();
        if (!drawing || nested_frames > 0) return;
        ++nested_frames;
        Registers cursor = r;
        cursor.ax = 0x0300;
        cursor.bx = 0;
        mm.interrupt(0x10, cursor);
        Registers box = r;
        box.ax = 0x0901;
        box.bx = 0;
        box.dx = 0x0030;
        box.cx = 0x0437;
        mm.interrupt(0x60, box);
        Registers back = r;
        back.ax = 0x0200;
        back.bx = 0;
        back.dx = cursor.dx;
        mm.interrupt(0x10, back);
        mm.chain(previous, r);
    }));
    m.idle(kTickLength * 2);
    m.idle(last_tick + kTickLength - PitClocks{400} - m.now());
    drawing = true;
    draw_box(u, 0, 0x0000, 0x1420);
    drawing = false;
    ASSERT_EQ(nested_frames, 1) << "the tick must land inside the drawing";
    // Both frames whole, on the blank screen: the inner one at rows 0-4, columns 48-55.
    const Pic inner = {"╔══════╗", "║      ║", "║      ║", "║      ║", "╚══════╝"};
    Pic both;
    for (int row = 0; row <= 20; ++row) {
        std::string line = row == 0    ? "┌" + times(31, "─") + "┐"
                           : row == 20 ? "└" + times(31, "─") + "┘"
                                       : "│" + std::string(31, ' ') + "│";
        if (row < 5) line += std::string(15, ' ') + inner[static_cast<std::size_t>(row)];
        both.push_back(line);
    }
    both.emplace_back();
    EXPECT_TRUE(shows(u.machine.screen(), whole_rows(0, 22), both));
}

TEST(SaveRestoreRect, CharactersOrCellsRowByRow) {
    UiservMachine u;
    u.cursor_to(0, 0);
    for (const char c : std::string("ab")) {
        Registers r = u.machine.caller_registers();
        r.ax = static_cast<std::uint16_t>(0x0900 | static_cast<std::uint8_t>(c));
        r.bx = c == 'a' ? 0x0017 : 0x0071;
        r.cx = 1;
        u.machine.interrupt(0x10, r);
        u.cursor_to(0, 1);
    }
    const auto save = [&](std::uint8_t mode) {
        u.machine.memory().fill(FarPtr{u.data_segment, 0x400}, 8, 0xEE);
        u.call([&](Registers& r) {
            r.ax = static_cast<std::uint16_t>(0x0800 | mode);
            r.dx = 0x0000;
            r.cx = 0x0001;
            r.si = 0x400;
        });
        return u.machine.memory().read_bytes(FarPtr{u.data_segment, 0x400}, 6);
    };
    EXPECT_EQ(save(0), (std::vector<std::uint8_t>{'a', 'b', 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(save(1), (std::vector<std::uint8_t>{'a', 0x17, 'b', 0x71, 0xEE, 0xEE}));
    EXPECT_EQ(save(4), (std::vector<std::uint8_t>(6, 0xEE))) << "AL = 4 does nothing";
}

TEST(SaveRestoreRect, RestoreCharactersKeepsAttributesAndNotifiesSysserv) {
    UiservMachine u;
    int notifications = 0;
    const FarPtr sysserv = u.machine.vector(0x61);
    u.machine.set_vector(0x61, u.machine.add_host_routine([&](Machine& m, Registers& r) {
        if (r.ah() == 0x12) ++notifications;
        m.chain(sysserv, r);
    }));
    u.fill_screen('.', 0x1E);
    u.put(0x500, "XYZW");
    const Registers r = u.call([](Registers& rr) {
        rr.ax = 0x0802;
        rr.dx = 0x0203;
        rr.cx = 0x0304;
        rr.si = 0x500;
    });
    EXPECT_TRUE(shows(u.machine.screen(), {1, 2, 4, 4}, {"....", ".XY.", ".ZW.", "...."},
                      {"y", "y", "y", "y"}, {{'y', 0x1E}}));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(r.si, 0x500);
    EXPECT_EQ(r.ax, 0x0802);
    u.put(0x600, std::string("P\x4FQ\x2F", 4));
    u.call([](Registers& rr) {
        rr.ax = 0x0803;
        rr.dx = 0x0000;
        rr.cx = 0x0001;
        rr.si = 0x600;
    });
    EXPECT_TRUE(shows(u.machine.screen(), {0, 0, 2, 3}, {"PQ.", "..."}, {"rgy", "y"},
                      {{'y', 0x1E}, {'r', 0x4F}, {'g', 0x2F}}));
    EXPECT_EQ(notifications, 2);
    u.call([](Registers& rr) {
        rr.ax = 0x0800;
        rr.dx = 0;
        rr.cx = 0;
        rr.si = 0x700;
    });
    EXPECT_EQ(notifications, 2) << "no notice after a save";
}

TEST(SaveRestoreRect, VideoSegmentByMode) {
    struct Case {
        std::uint8_t mode;
        std::uint16_t segment;
        std::uint16_t row_bytes;
    };
    for (const auto& c :
         {Case{0x03, 0xB800, 160}, Case{0x01, 0xB800, 80}, Case{0x07, 0xB000, 160},
          Case{0x04, 0xB000, 160}, Case{0x06, 0xB000, 160}, Case{0x13, 0xB000, 160}}) {
        UiservMachine u;
        Registers mode = u.machine.caller_registers();
        mode.ax = c.mode;
        u.machine.interrupt(0x10, mode);
        u.machine.memory().write8(FarPtr{c.segment, static_cast<std::uint16_t>(c.row_bytes + 2)},
                                  'Q');
        u.call([](Registers& r) {
            r.ax = 0x0800;
            r.dx = 0x0101;
            r.cx = 0x0101;
            r.si = 0x10;
        });
        EXPECT_EQ(u.machine.memory().read8(FarPtr{u.data_segment, 0x10}), 'Q') << int(c.mode);
        EXPECT_EQ(u.machine.segment(u.psp).get(layout::displaySegment), c.segment) << int(c.mode);
    }
}

// A rectangle saved, blanked by the BIOS and put back, in an 80- and a 40-column mode: the
// buffer holds the rectangle's own cells, and the page comes back as it was.
TEST(SaveRestoreRect, StepsByTheRowsOfTheMode) {
    for (const std::uint8_t mode : {0x03, 0x01}) {
        UiservMachine u;
        const int columns = support::set_patterned_text_mode(u.machine, mode);
        const auto page = [&] { return support::text_page(u.machine); };
        const auto before = page();
        const Screen shown = u.machine.screen();
        const auto rect = [&](std::uint16_t ax) {
            u.call([&](Registers& r) {
                r.ax = ax;
                r.dx = 0x0205;  // rows 2-4, columns 5-36
                r.cx = 0x0424;
                r.si = 0x400;
            });
        };
        const auto blank = [&] {
            Registers scroll = u.machine.caller_registers();
            scroll.ax = 0x0600;
            scroll.bx = 0x0700;
            scroll.cx = 0x0205;
            scroll.dx = 0x0424;
            u.machine.interrupt(0x10, scroll);
        };
        rect(0x0801);
        const auto saved = u.machine.memory().read_bytes(FarPtr{u.data_segment, 0x400}, 3 * 32 * 2);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 32; ++column) {
                const Cell cell = shown.cell(2 + row, 5 + column);
                const auto at = static_cast<std::size_t>((row * 32 + column) * 2);
                ASSERT_EQ(saved[at], cell.character) << int(mode) << " " << row << "," << column;
                ASSERT_EQ(saved[at + 1], cell.attribute)
                    << int(mode) << " " << row << "," << column;
            }
        blank();
        rect(0x0803);
        EXPECT_EQ(page(), before) << "characters and attributes back, mode " << int(mode);

        rect(0x0800);
        blank();
        rect(0x0802);
        const Screen after = u.machine.screen();
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < columns; ++column) {
                const bool inside = row >= 2 && row <= 4 && column >= 5 && column <= 36;
                ASSERT_EQ(after.cell(row, column).character, shown.cell(row, column).character)
                    << int(mode) << " " << row << "," << column;
                ASSERT_EQ(after.cell(row, column).attribute,
                          inside ? 0x07 : shown.cell(row, column).attribute)
                    << "characters only: the blanked attributes stay, mode " << int(mode);
            }
    }
}

TEST(BoxGeometry, SizesTheBoxOfAText) {
    struct Case {
        const char* name;
        std::string list;
        std::string second;  // empty: DI = FFFFh
        std::uint16_t dx;
        std::uint16_t cx, bx, ax, dx_out;
    };
    const Case cases[] = {
        {"title and one line", std::string("Ti\0abcd\0\0", 9), "", 0x0305, 0x050C, 0x0018, 0x0202,
         0x0304},
        {"empty title counts", std::string("\0abc\0\0", 6), "", 0x0000, 0x0206, 0x0015, 0x0202,
         0x00FF},
        {"control character in the title", std::string("A\x01\0xy\0\0", 7), "", 0x0101, 0x0307,
         0x0015, 0x0202, 0x0100},
        {"second list", std::string("T\0ab\0\0", 6), std::string("wxyz\0\0", 6), 0x0202, 0x040C,
         0x0021, 0x0202, 0x0201},
        {"title wider than both lists", std::string("Long title\0a\0\0", 14),
         std::string("b\0\0", 3), 0x0000, 0x020E, 0x2D, 0x0202, 0x00FF},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.put(0x100, c.list);
        u.put(0x800, c.second);
        const Registers r = u.call([&](Registers& rr) {
            rr.ax = 0x1000;
            rr.si = 0x100;
            rr.di = c.second.empty() ? 0xFFFF : 0x800;
            rr.dx = c.dx;
        });
        EXPECT_EQ(r.cx, c.cx) << c.name;
        EXPECT_EQ(r.bx, c.bx) << c.name;
        EXPECT_EQ(r.ax, c.ax) << c.name;
        EXPECT_EQ(r.dx, c.dx_out) << c.name;
    }
}

}  // namespace
}  // namespace tsrdesk::uiserv
