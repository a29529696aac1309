// Message boxes, the box that waits, and the yes/no question with its input dialog.
#include <gtest/gtest.h>

#include "support/screen_region.h"
#include "uiserv_fixture.h"

namespace tsrdesk::uiserv {
namespace {

using support::shows;
using support::whole_rows;
using support::with_margin;
using testing::UiservMachine;
using namespace platform;
using Pic = std::vector<std::string>;

std::uint16_t call_int_key(UiservMachine& u) {
    Registers r = u.machine.caller_registers();
    r.ax = 0x0000;
    u.machine.interrupt(0x16, r);
    return r.ax;
}

Registers message(UiservMachine& u, std::uint8_t function, const std::string& list,
                  std::uint16_t corner, std::uint16_t cx = 0) {
    u.put(0x100, list);
    return u.call([&](Registers& r) {
        r.ax = static_cast<std::uint16_t>(function << 8);
        r.si = 0x100;
        r.dx = corner;
        r.cx = cx;
        r.bx = 0;
    });
}

TEST(ShowMessage, DrawsTitleFrameAndLines) {
    struct Case {
        const char* name;
        std::string list;
        int width;
        Pic picture;  // rows from 5, columns from 10
        std::uint16_t cursor;
    };
    const Case cases[] = {
        {"title and two lines",
         std::string("Info\0OK\0Cancel\0\0", 16),
         10,
         {"╔═ Info ═╗", "║ OK     ║", "║ Cancel ║", "╚════════╝"},
         0x080C},
        {"title only", std::string("Hello\0\0", 7), 9, {"╔ Hello ╗", "╚═══════╝"}, 0x060C},
        {"empty title", std::string("\0ab\0\0", 5), 6, {"╔════╗", "║ ab ║", "╚════╝"}, 0x070C},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.fill_screen('.', 0x1E);
        message(u, 0x12, c.list, 0x050A);
        const support::Region around{4, 9, static_cast<int>(c.picture.size()) + 2, c.width + 2};
        Pic attributes(c.picture.size() + 2, "y");
        EXPECT_TRUE(shows(u.machine.screen(), around, with_margin(c.picture, '.'), attributes,
                          {{'y', 0x1E}}))
            << c.name << ": the box, and the attributes stay";
        EXPECT_EQ(u.cursor(), c.cursor) << c.name;
    }
}

TEST(ShowMessageWait, WithoutWaitingLeavesTheBoxAndTheCursor) {
    UiservMachine u;
    u.cursor_to(20, 30);
    const Registers r = message(u, 0x14, std::string("\0second\0\0", 9), 0x0203, 0x0000);
    EXPECT_TRUE(
        shows(u.machine.screen(), whole_rows(1, 6),
              {"", "   ╔════════╗", "   ║        ║", "   ║ second ║", "   ╚════════╝", ""}));
    EXPECT_EQ(u.cursor(), 0x141E);
    EXPECT_TRUE(u.machine.speaker().tones().empty());
    EXPECT_EQ(r.cx, 0x0000);
    EXPECT_EQ(r.dx, 0x0203);
}

TEST(ShowMessageWait, WaitingBeepsTakesOneKeyAndPutsEverythingBack) {
    UiservMachine u;
    u.fill_screen('#', 0x4F);
    u.cursor_to(12, 40);
    Registers shape = u.machine.caller_registers();
    shape.ax = 0x0F01;
    shape.bx = 0x0002;  // the alternative shape, so that hiding and restoring can be seen
    u.machine.interrupt(0x61, shape);
    const std::string before = u.machine.screen().text();
    u.machine.keyboard().type(strokes_for_text("xy"));
    const Registers r = message(u, 0x14, std::string("Line\0\0", 6), 0x0505, 0x0001);
    EXPECT_EQ(u.machine.screen().text(), before);
    EXPECT_EQ(u.machine.screen().cell(6, 6).attribute, 0x4F);
    EXPECT_EQ(u.cursor(), 0x0C28);
    Registers now = u.machine.caller_registers();
    now.ax = 0x0F00;
    u.machine.interrupt(0x61, now);
    EXPECT_EQ(now.bl(), 2) << "the shape code is given back";
    EXPECT_EQ(u.machine.speaker().tones().size(), 1u);
    EXPECT_EQ(r.cx, 0x0001);
    EXPECT_EQ(call_int_key(u), 0x1579) << "one key taken, the next one stays";
}

TEST(ShowMessageWait, Exactly320CellsAreSavedWholeAndLargerBoxesStayInsideSaveArea) {
    // 6 lines of 36 characters: 8 rows by 40 columns.
    std::string lines;
    for (int i = 0; i < 6; ++i)
        lines += std::string(36, static_cast<char>('a' + i)) + std::string(1, '\0');
    lines.push_back('\0');
    UiservMachine u;
    u.fill_screen('%', 0x17);
    const std::string before = u.machine.screen().text();
    u.machine.keyboard().type(strokes_for_text(" "));
    message(u, 0x14, lines, 0x0000, 1);
    EXPECT_EQ(u.machine.screen().text(), before);

    // 10 rows by 40 columns: 400 cells. The callback variables after saveArea survive.
    std::string big;
    for (int i = 0; i < 8; ++i)
        big += std::string(36, 'z') + std::string(1, '\0');
    big.push_back('\0');
    UiservMachine v;
    v.fill_screen('%', 0x17);
    const FarPtr cb = v.machine.add_host_routine([](Machine&, Registers& rr) { rr.ax = 0x4242; });
    v.call([&](Registers& rr) {
        rr.ax = 0x0209;
        rr.es = cb.segment;
        rr.bx = cb.offset;
    });
    const auto callback = [&] {
        return v.machine.memory().read_bytes(FarPtr{v.psp, layout::callbackId.offset},
                                             layout::kUiDataEnd - layout::callbackId.offset);
    };
    const auto after_area = v.machine.memory().read_bytes(FarPtr{v.psp, layout::kAnswerBuffer}, 2);
    const auto callback_before = callback();
    v.machine.keyboard().type(strokes_for_text(" "));
    message(v, 0x14, big, 0x0000, 1);
    EXPECT_EQ(v.machine.memory().read_bytes(FarPtr{v.psp, layout::kAnswerBuffer}, 2), after_area);
    EXPECT_EQ(callback(), callback_before);
    EXPECT_EQ(v.call([](Registers& rr) { rr.ax = 0x0300; }).ax, 0x4242)
        << "the callback still works";
    Pic rows(8, std::string(80, '%'));
    rows.insert(rows.end(), 2, std::string(40, ' ') + std::string(40, '%'));
    rows.emplace_back(80, '%');
    EXPECT_TRUE(shows(v.machine.screen(), whole_rows(0, 11), rows))
        << "saved rows come back, the rows that did not fit are blanked";
}

struct AskCase {
    const char* name;
    std::string keys;
    std::uint16_t ax;
};

TEST(AskYesNo, AnswersThroughTypedKeys) {
    const AskCase cases[] = {
        {"y", "y\r", 0x0001},
        {"N", "N\r", 0x0000},
        {"X asks again", "X\rn\r", 0x0000},
        {"Esc", "\x1b", 0xFFFF},
        {"empty Enter asks again", "\ry\r", 0x0001},
    };
    for (const auto& c : cases) {
        UiservMachine u;
        u.put(0x100, std::string("Delete\0Really? \0", 16));
        u.machine.keyboard().type(strokes_for_text(c.keys));
        const Registers r = u.call([](Registers& rr) {
            rr.ax = 0x1300;
            rr.si = 0x100;
            rr.dx = 0x0A0A;
        });
        EXPECT_EQ(r.ax, c.ax) << c.name;
        EXPECT_FALSE(u.machine.keyboard().input_pending()) << c.name;
    }
}

TEST(AskYesNo, BuiltInQuestionAndTheScreenComesBack) {
    UiservMachine u;
    u.fill_screen('.', 0x07);
    const std::string before = u.machine.screen().text();
    std::optional<Screen> shown;
    const FarPtr bios16 = u.machine.vector(0x16);
    // Look at the screen while the question waits for its key.
    u.machine.set_vector(0x16, u.machine.add_host_routine([&](Machine& m, Registers& r) {
        if (!shown && r.ah() == 0x00) shown = m.screen();
        m.chain(bios16, r);
        (void)m;
    }));
    u.machine.keyboard().type(strokes_for_text("y\r"));
    const Registers r = u.call([](Registers& rr) {
        rr.ax = 0x1300;
        rr.si = 0xFFFF;
        rr.dx = 0x0302;
    });
    EXPECT_EQ(r.ax, 0x0001);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shows(*shown, {2, 1, 5, 26},
                      with_margin({"╔════════ Quit ════════╗", "║Are you sure (Y/N)?   ║",
                                   "╚══════════════════════╝"},
                                  '.')));
    EXPECT_EQ(u.machine.screen().text(), before);
}

// Every title length from 0 to 78, the box at each corner of the screen: the box is wide
// enough for the title (a title beyond the widest box is cut to it), nothing outside the box
// changes while it shows, and afterwards every character and attribute is back.
TEST(AskYesNo, ATitleOfAnyLengthStaysInItsBoxAndTheScreenComesBack) {
    UiservMachine u;
    constexpr int kColumns = 80, kRows = 25;
    const FarPtr page{0xB800, 0};
    std::vector<std::uint8_t> screen(kColumns * kRows * 2);
    for (std::size_t cell = 0; cell < screen.size() / 2; ++cell) {
        screen[2 * cell] = static_cast<std::uint8_t>('a' + cell % 23);
        screen[2 * cell + 1] = static_cast<std::uint8_t>(0x10 + cell % 7);
    }
    std::vector<std::uint8_t> shown;
    const FarPtr bios16 = u.machine.vector(0x16);
    u.machine.set_vector(0x16, u.machine.add_host_routine([&](Machine& m, Registers& r) {
        if (shown.empty() && r.ah() == 0x00) shown = m.memory().read_bytes(page, screen.size());
        m.chain(bios16, r);
    }));
    const std::string prompt = "Sure? ";
    for (int length = 0; length <= 78; ++length) {
        std::string title;
        for (int i = 0; i < length; ++i)
            title.push_back(static_cast<char>('A' + i % 26));
        u.put(0x100, title + '\0' + prompt + '\0');
        int width = 0;  // found on the first run, at the left edge
        for (const bool right : {false, true})
            for (const int top : {0, kRows - 3}) {
                const int left = right ? kColumns - width : 0;
                const std::string where = "title of " + std::to_string(length) + " at row " +
                                          std::to_string(top) + ", column " + std::to_string(left);
                u.machine.memory().write_bytes(page, screen);
                shown.clear();
                u.machine.keyboard().type(strokes_for_text("y\r"));
                const Registers r = u.call([&](Registers& rr) {
                    rr.ax = 0x1300;
                    rr.si = 0x100;
                    rr.dx = Registers::word(static_cast<std::uint8_t>(top),
                                            static_cast<std::uint8_t>(left));
                });
                ASSERT_EQ(r.ax, 0x0001) << where;
                EXPECT_EQ(u.machine.memory().read_bytes(page, screen.size()), screen) << where;
                ASSERT_FALSE(shown.empty()) << where;
                const auto at = [&](int row, int column) {
                    return shown[static_cast<std::size_t>((row * kColumns + column) * 2)];
                };
                if (width == 0) {
                    while (width < kColumns && at(top, width) != 0xBB)
                        ++width;
                    ++width;
                    const int wanted = std::max(2 + static_cast<int>(prompt.size()) + 1 + 1,
                                                length == 0 ? 0 : length + 4);
                    ASSERT_EQ(width, std::min(wanted, kColumns)) << where;
                }
                EXPECT_EQ(at(top, left), 0xC9) << where << ": the top-left corner";
                EXPECT_EQ(at(top, left + width - 1), 0xBB) << where << ": the top-right corner";
                std::string edge;
                for (int column = left + 1; column < left + width - 1; ++column)
                    edge.push_back(static_cast<char>(at(top, column)));
                const std::string cut = title.substr(0, std::min(length, kColumns - 4));
                if (!cut.empty()) {
                    EXPECT_NE(edge.find(" " + cut + " "), std::string::npos)
                        << where << ": " << edge;
                }
                for (int row = 0; row < kRows; ++row)
                    for (int column = 0; column < kColumns; ++column) {
                        if (row >= top && row < top + 3 && column >= left && column < left + width)
                            continue;
                        const auto i = static_cast<std::size_t>((row * kColumns + column) * 2);
                        ASSERT_TRUE(shown[i] == screen[i] && shown[i + 1] == screen[i + 1])
                            << where << ": cell " << row << ", " << column << " changed";
                    }
            }
    }
}

}  // namespace
}  // namespace tsrdesk::uiserv
