// MenuSelect: geometry, moving, paging, hot letters, the second column, the end look, and a
// message box drawn from an interrupt while the menu waits.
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

constexpr std::uint16_t kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100,
                        kEnter = 0x1C0D, kEsc = 0x011B, kF1 = 0x3B00, kSpace = 0x3920;

std::string list(const std::string& title, const std::vector<std::string>& items) {
    std::string s = title + std::string(1, '\0');
    for (const auto& i : items)
        s += i + std::string(1, '\0');
    return s + std::string(1, '\0');
}

std::vector<std::string> numbered(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
        items.push_back("Item" + std::to_string(i));
    return items;
}

// A menu run with its keys; `rows` records the cursor row each time the menu reads a key.
struct MenuMachine : UiservMachine {
    std::vector<int> rows;
    std::function<void()> on_key_read;

    MenuMachine() {
        const FarPtr bios = machine.vector(0x16);
        machine.set_vector(0x16, machine.add_host_routine([this, bios](Machine& m, Registers& r) {
            if (r.ah() == 0x00) {
                rows.push_back(cursor() >> 8);
                if (on_key_read) on_key_read();
            }
            m.chain(bios, r);
        }));
    }

    Registers run(const std::string& items, std::uint8_t mode, std::uint8_t top,
                  std::uint8_t current, const std::vector<std::uint16_t>& keys,
                  const std::string& second = "", std::uint16_t corner = 0x0202) {
        put(0x100, items);
        if (!second.empty()) put(0x800, second);
        for (const auto k : keys)
            machine.keyboard().type(KeyEvent::stroke(k));
        return call([&](Registers& r) {
            r.ax = static_cast<std::uint16_t>(0x0F00 | mode);
            r.cx = Registers::word(top, current);
            r.dx = corner;
            r.si = 0x100;
            r.di = second.empty() ? 0xFFFF : 0x800;
            r.bx = 0;
        });
    }
};

constexpr std::uint8_t kDouble = 0x01;
constexpr std::uint8_t limit(int rows) {
    return static_cast<std::uint8_t>(rows << 3);
}

TEST(Menu, ThreeItemsStartOnTheCurrentOneAndEnterChoosesIt) {
    MenuMachine u;
    const Registers r = u.run(list("Pick", {"One", "Two", "Six"}), kDouble, 0, 1, {kEnter});
    EXPECT_EQ(r.ax, 0x0001);
    EXPECT_EQ(u.rows, (std::vector<int>{4}));
    EXPECT_TRUE(
        shows(u.machine.screen(), whole_rows(1, 7),
              {"", "  ┌ Pick ┐", "  │ One  │", "  │ Two  │", "  │ Six  │", "  └──────┘", ""}))
        << "single-lined after the end, the items stay";
    EXPECT_EQ(u.cursor(), 0x0209) << "after the blank that follows the title";
}

TEST(Menu, HeightLimitWindowAndEsc) {
    MenuMachine u;
    const Registers r = u.run(list("T", numbered(10)), kDouble | limit(7), 0, 8, {kEsc});
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(u.rows, (std::vector<int>{7})) << "the current item on the bottom row";
    EXPECT_TRUE(shows(u.machine.screen(), whole_rows(1, 9),
                      {"", "  ┌── T ──┐", "  │ Item4 │", "  │ Item5 │", "  │ Item6 │",
                       "  │ Item7 │", "  │ Item8 │", "  └───────┘", ""}));
    EXPECT_EQ(u.machine.segment(u.psp).get(layout::firstVisible), 0xFF);
}

TEST(Menu, PageDownMovesAPageAndStopsAtTheEnd) {
    MenuMachine u;
    const Registers r =
        u.run(list("T", numbered(10)), kDouble | limit(7), 0, 0, {kPgDn, kPgDn, kPgDn, kEnter});
    EXPECT_EQ(r.ax, 0x0509) << "item 9, window at item 5";
    MenuMachine once;
    EXPECT_EQ(once.run(list("T", numbered(10)), kDouble | limit(7), 0, 0, {kPgDn, kEnter}).ax,
              0x0105);
    MenuMachine up;
    EXPECT_EQ(up.run(list("T", numbered(10)), kDouble | limit(7), 5, 9, {kPgUp, kEnter}).ax,
              0x0404);
}

TEST(Menu, UpAtTheTopAndDownAtTheEndChangeNothing) {
    MenuMachine u;
    const Registers r = u.run(list("T", {"a1", "b2", "c3"}), kDouble, 0, 0,
                              {kUp, kDown, kDown, kDown, kUp, kEnter});
    EXPECT_EQ(r.ax, 0x0001);
    EXPECT_EQ(u.rows, (std::vector<int>{3, 3, 4, 5, 5, 4}));
}

TEST(Menu, HotLetters) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::vector<std::uint16_t> keys;
        std::vector<int> rows;  // the row before each key read
        std::uint16_t ax;
    };
    const Case cases[] = {
        {"o, o, O",
         {"Open", "Options", "Close"},
         {0x186F, 0x186F, 0x184F, kEnter},
         {3, 4, 3, 4},
         0x0001},
        {"c, c, c",
         {"Open", "Close", "Copy"},
         {0x2E63, 0x2E63, 0x2E63, kEnter},
         {3, 4, 5, 4},
         0x0001},
        {"one match ends at once", {"Open", "Close"}, {0x2E63}, {3}, 0x0001},
        {"no match, blank and F1 ignored",
         {"Open", "Close"},
         {0x2D78, kSpace, kF1, kEnter},
         {3, 3, 3, 3},
         0x0000},
        {"moving keeps the hot position",
         {"Open", "Options", "Other"},
         {0x186F, kDown, 0x186F, kEnter},
         {3, 4, 5, 5},
         0x0002},
    };
    for (const auto& c : cases) {
        MenuMachine u;
        const Registers r = u.run(list("T", c.items), kDouble, 0, 0, c.keys);
        EXPECT_EQ(r.ax, c.ax) << c.name;
        EXPECT_EQ(u.rows, c.rows) << c.name;
    }
}

TEST(Menu, SecondColumnEndsBeforeTheRightEdgeAndShortListsLeaveRowsEmpty) {
    MenuMachine u;
    const std::string second = std::string("F1\0\x01x\0\0", 7);
    const Registers r = u.run(list("T", {"Alpha", "Beta", "Gamma", "Delta"}), kDouble | limit(5), 0,
                              0, {kDown, kDown, kDown, kEnter}, second, 0x0000);
    EXPECT_EQ(r.ax, 0x0103);
    // W1 = 5, W2 = 3 ("^Ax"), W = 9: the frame is 13 columns wide.
    EXPECT_TRUE(shows(
        u.machine.screen(), whole_rows(0, 6),
        {"┌──── T ────┐", "│ Beta  ^Ax │", "│ Gamma     │", "│ Delta     │", "└───────────┘", ""}));
}

TEST(Menu, StyleZeroDrawsTheInactiveLookOnly) {
    MenuMachine u;
    u.fill_screen('.', 0x07);
    u.run(list("Menu", {"ab", "cd"}), 0x00, 0, 0, {});
    EXPECT_TRUE(shows(u.machine.screen(), {1, 1, 6, 10},
                      with_margin({"┌ Menu ┐", "│......│", "│......│", "└──────┘"}, '.')));
    EXPECT_TRUE(u.rows.empty());
}

TEST(Menu, ChoicesLeftOpen) {
    MenuMachine empty;
    EXPECT_EQ(empty.run(list("Nothing", {}), kDouble, 0, 0, {}).ax, 0xFFFF)
        << "no items: no choice, no key read";
    EXPECT_TRUE(shows(empty.machine.screen(), whole_rows(1, 4),
                      {"", "  ┌ Nothing ┐", "  └─────────┘", ""}));
    MenuMachine two;
    EXPECT_EQ(two.run(list("T", {"a", "b", "c"}), kDouble | limit(2), 0, 0, {kDown, kEnter}).ax,
              0x0101)
        << "a height limit of 2 acts as 3: one item row";
    MenuMachine three;
    std::optional<Screen> active;
    three.on_key_read = [&] { active = three.machine.screen(); };
    EXPECT_EQ(three.run(list("T", {"xyz"}), 0x03, 0, 0, {kEnter}).ax, 0x0000);
    ASSERT_TRUE(active);
    EXPECT_TRUE(shows(*active, whole_rows(1, 5), {"", "  ╔═ T ═╗", "  ║ xyz ║", "  ╚═════╝", ""}))
        << "style 3 draws double lines while active";
}

// The alarm popup's case: a message box from an interrupt handler while the menu waits.
TEST(Menu, MessageBoxFromAnInterruptWhileTheMenuWaits) {
    MenuMachine u;
    bool shown = false;
    u.put(0x600, std::string("Alarm\0Wake up\0\0", 16));
    const FarPtr previous = u.machine.vector(0x1C);
    u.machine.set_vector(0x1C, u.machine.add_host_routine([&](Machine& m, Registers& r) {
        if (!shown && !u.rows.empty()) {
            shown = true;
            Registers box = r;
            box.ax = 0x1200;
            box.ds = u.data_segment;
            box.si = 0x600;
            box.dx = 0x1000;
            box.bx = 0;
            m.interrupt(0x60, box);
        }
        m.chain(previous, r);
    }));
    u.machine.keyboard().type(KeyEvent::stroke(kDown));
    const std::vector<KeyEvent> later = {KeyEvent::stroke(kDown), KeyEvent::stroke(kEnter)};
    u.machine.keyboard().type_at(u.machine.now() + to_pit_clocks(std::chrono::seconds(1)), later);
    const Registers r = u.run(list("T", numbered(4)), kDouble, 0, 0, {});
    EXPECT_TRUE(shown);
    EXPECT_EQ(r.ax, 0x0002) << "the menu went on after the box";
    EXPECT_TRUE(shows(u.machine.screen(), whole_rows(15, 5),
                      {"", "╔═ Alarm ═╗", "║ Wake up ║", "╚═════════╝", ""}));
}

}  // namespace
}  // namespace tsrdesk::uiserv
