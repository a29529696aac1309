// The desk's main screen, its colours, the ways out of it, and F10 from inside a dialog.
#include <gtest/gtest.h>

#include "desk/shell/demo_screen.h"
#include "desk_fixture.h"
#include "platform/bda.h"

namespace tsrdesk::shell {
namespace {

using namespace std::chrono_literals;
using testing::DeskMachine;

TEST(Desk, MainScreenShowsMenuTodayStatusAndKeys) {
    DeskMachine desk;
    const auto shown = desk.step("");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    const std::vector<std::string> top{
        " tsrdesk                                   Mon 03 Jun 91 09:00              INS",
        "",
        " ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
        " ║ Appointments ║ │ No appointments yet.                                       │",
        " ║ Note         ║ │ Press A, then Ins, to add one.                             │",
    };
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(desk.row(shown, r), top[static_cast<std::size_t>(r)]) << "row " << r;
    EXPECT_EQ(desk.row(shown, 12),
              " ║ Transfer     ║ │                                          "
              "                  │");
    EXPECT_EQ(desk.row(shown, 13),
              " ║ Quit         ║ │                                          "
              "                  │");
    EXPECT_EQ(desk.row(shown, 22),
              "                  └────────────────────────────────────────"
              "────────────────────┘");
    EXPECT_EQ(desk.row(shown, 23),
              " The appointment book: Ins adds one, and its alarm rings at the minute.");
    EXPECT_EQ(desk.row(shown, 24),
              " Enter Open  Letter Jump  Esc Quit  F1 Help  F10 Quit      "
              "      ^N Num ^K Caps");

    const platform::Screen& s = desk.shot(shown);
    EXPECT_EQ(s.cell(3, 3).attribute, 0x70) << "the bar on the current item";
    EXPECT_EQ(s.cell(4, 3).attribute, 0x1F);
    EXPECT_EQ(s.cell(24, 1).attribute, 0x74) << "a key name";
    EXPECT_EQ(s.cell(24, 6).attribute, 0x70);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_LT(s.cell(r, c).attribute, 0x80) << "nothing blinks, at " << r << "," << c;
}

struct QuitCase {
    const char* keys;
    bool ends;
};

TEST(Desk, QuitQuestionEndsOnYesAndEnterAndGoesBackOnNoAndEsc) {
    for (const QuitCase c : {QuitCase{"<F10>y", true},
                             {"<F10>Y", true},
                             {"<F10><Enter>", true},
                             {"<Esc>y", true},
                             {"<Esc><Enter>", true},
                             {"<F10>n", false},
                             {"<F10><Esc>", false},
                             {"<Esc>n", false},
                             {"<Esc><Esc>", false},
                             {"<F10>x<Esc>", false},
                             {"<C-c>y", true},
                             {"<C-c><Esc>", false}}) {
        SCOPED_TRACE(c.keys);
        DeskMachine desk;
        const platform::FarPtr keyboard = desk.machine.vector(0x16),
                               timer = desk.machine.vector(0x08);
        const auto asked = desk.step(std::string(c.keys).substr(0, 5));
        const auto after = desk.step(std::string(c.keys).substr(5));
        desk.step("<F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_EQ(desk.cells(asked, 10, 28, 24), "╔════════ Quit ════════╗");
        EXPECT_EQ(desk.cells(asked, 11, 28, 24), "║Are you sure (Y/N)?   ║");
        EXPECT_EQ(desk.cells(asked, 12, 28, 24), "╚══════════════════════╝");
        if (c.ends)
            EXPECT_EQ(desk.screen(after), "") << "the desk had ended";
        else
            EXPECT_EQ(desk.cells(after, 11, 18, 62), "│" + std::string(60, ' ') + "│");
        EXPECT_EQ(desk.machine.vector(0x16), keyboard);
        EXPECT_EQ(desk.machine.vector(0x08), timer);
        EXPECT_EQ(desk.machine.screen().text(), std::string(25, '\n')) << "a blank screen";
    }
}

TEST(Desk, F10InsideAMenuAsksThereAndTheMenuGoesOnWhereItWas) {
    DeskMachine desk;
    const auto asked = desk.step("s<Down><Down><F10>");
    const auto back = desk.step("n");
    desk.step("<Enter><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_NE(desk.screen(asked).find("Are you sure (Y/N)?"), std::string::npos);
    EXPECT_NE(desk.screen(asked).find("║ Beep            on ║"), std::string::npos);
    EXPECT_EQ(desk.screen(back).find("Are you sure"), std::string::npos);
    EXPECT_EQ(desk.shot(back).cell(6, 22).attribute, 0x70) << "the bar is still on Beep";
    platform::Registers r = desk.machine.caller_registers();
    r.ax = 0x1804;
    desk.machine.interrupt(0x61, r);
    EXPECT_EQ(r.dl(), 0) << "Enter after the question switched the beep off";
}

TEST(Desk, F10InsideAMessageBoxAndTheEditor) {
    for (const char* open : {"m<Enter>", "n", "fv"}) {
        SCOPED_TRACE(open);
        DeskMachine desk;
        const auto asked = desk.step(std::string(open) + "<F10>");
        desk.step("y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_NE(desk.screen(asked).find("Are you sure (Y/N)?"), std::string::npos);
    }
}

TEST(Desk, HelpOfThePlaceOnF1) {
    DeskMachine desk;
    const auto main_help = desk.step("<F1>");
    const auto sounds_help = desk.step("<Esc>s<F1>");
    const auto back = desk.step("<Esc>");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_NE(desk.screen(main_help).find("press A, then Ins"), std::string::npos);
    EXPECT_NE(desk.screen(sounds_help).find("while its own switch and Every sound are on"),
              std::string::npos);
    EXPECT_NE(desk.screen(back).find("║ Every sound     on ║"), std::string::npos);
}

struct AlarmKey {
    const char* key;
    const char* shows;
    const char* answer;
};

// The alarm of 61h/15h polls the keyboard: F10 and F1 act at once, and once the question or
// the help has gone the alarm plays on to its end without another key.
TEST(Desk, F10AndF1WhileTheAlarmPlaysActAtOnceAndTheAlarmGoesOn) {
    for (const AlarmKey c :
         {AlarmKey{"<F10>", "Are you sure (Y/N)?", "n"},
          AlarmKey{"<F1>", "while its own switch and Every sound are on", "x"}}) {
        SCOPED_TRACE(c.key);
        DeskMachine desk;
        const auto alarm_tones = [&desk] {
            std::size_t n = 0;
            for (const auto& tone : desk.machine.speaker().tones())
                if (tone.divisor == 0x0140) ++n;
            return n;
        };
        desk.step("s<Down><Down><Down><Down><Down><Down><Enter>");  // Hear the alarm
        std::size_t tones_asked = 0, tones_at_end = 0;
        const auto asked = desk.step(c.key, 1000ms);
        desk.then(asked, [&] { tones_asked = alarm_tones(); });
        const auto ended = desk.step(c.answer, 500ms);  // taken 40 s later
        desk.then(ended, [&] { tones_at_end = alarm_tones(); });
        desk.step("<Esc><F10>y", 40s);
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(testing::has(desk.screen(asked), c.shows));
        EXPECT_GT(tones_at_end, tones_asked) << "the alarm went on after the answer";
        EXPECT_TRUE(testing::has(desk.screen(ended), "╔══════ Sounds ══════╗"))
            << "the menu waits again: " << desk.screen(ended);
    }
}

// Each item's screen shows none of the Today panel around it, and the whole desk comes back.
TEST(Desk, EachScreenStandsAloneAndTheDeskComesBackWhole) {
    for (const char* letter : {"a", "n", "m", "s", "c", "p", "f", "l", "i", "t"}) {
        SCOPED_TRACE(letter);
        DeskMachine desk;
        const auto open = desk.step(letter);
        const auto back = desk.step("<Esc>");
        desk.step("<F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_FALSE(testing::has(desk.screen(open), "Today")) << desk.screen(open);
        EXPECT_FALSE(testing::has(desk.screen(open), "A, then Ins")) << desk.screen(open);
        std::string right_edge;
        for (int r = 2; r <= 22; ++r)
            right_edge += desk.cells(open, r, 79, 1);
        EXPECT_FALSE(testing::has(right_edge, "│")) << "the panel's right edge shows";
        EXPECT_EQ(desk.cells(back, 2, 0, 26), " ╔════ Desk ════╗ ┌─ Today");
        EXPECT_EQ(desk.cells(back, 4, 18, 32), "│ Press A, then Ins, to add one.");
        EXPECT_EQ(desk.cells(back, 22, 79, 1), "┘");
    }
}

// The live desk's lock-key legend leaves the keys row 55 columns: each screen with a help
// still names F1 there, its Esc and the quit key.
TEST(Desk, WithTheLiveLegendEachKeysRowKeepsEscF1AndTheQuitKey) {
    for (const char* keys : {"a", "a<Ins>", "n", "m", "s", "c", "f", "l", "t", "tr"}) {
        SCOPED_TRACE(keys);
        DeskMachine desk;
        desk.options.lock_key_legend = "Alt+Shift+N/C/S Locks";
        const auto open = desk.step(keys);
        desk.step("<F10>y");
        ASSERT_EQ(desk.run(), 0);
        const std::string row = desk.row(open, 24);
        for (const char* pair : {"Esc ", "F1 Help", "F10 Quit", "Alt+Shift+N/C/S Locks"})
            EXPECT_TRUE(testing::has(row, pair)) << pair << " in " << row;
    }
}

TEST(Desk, GivesTheVectorsBackWhenItFaults) {
    DeskMachine desk;
    const platform::FarPtr keyboard = desk.machine.vector(0x16), timer = desk.machine.vector(0x08);
    EXPECT_THROW(run_shell(desk.machine, desk.options), platform::UnendingWait)
        << "no key is queued";
    EXPECT_EQ(desk.machine.vector(0x16), keyboard);
    EXPECT_EQ(desk.machine.vector(0x08), timer);
}

TEST(Desk, DemoScreenIsTheMainScreenAndLeavesTheMachineAsItWas) {
    DeskMachine desk;
    const std::string book = "# tsrdesk appointments 1\n1991-06-03 09:00 once Now\n";
    std::ofstream(desk.options.book_file) << book;
    const platform::FarPtr keyboard = desk.machine.vector(0x16);
    const platform::Screen shown = demo_screen(desk.machine, desk.options);
    EXPECT_EQ(platform::cp437_to_utf8(shown.row_bytes(4).substr(18, 20)), "│   09:00  Now      ")
        << "shown, and not rung: nobody is there to close a popup";
    EXPECT_EQ(platform::cp437_to_utf8(shown.row_bytes(2).substr(0, 17)), " ╔════ Desk ════╗");
    EXPECT_EQ(shown.row_bytes(24).substr(0, 20), " Enter Open  Letter ");
    EXPECT_EQ(shown.cursor_row(), 3);
    EXPECT_EQ(desk.machine.vector(0x16), keyboard);
    EXPECT_EQ(desk.machine.screen().text(), std::string(25, '\n'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desk.dir), {}), 1)
        << "nothing written";
    EXPECT_EQ(desk.file(desk.options.book_file), book);
    // The desk that may write rings the appointment of the present minute at once.
    const auto ringing = desk.step("<Esc>");
    desk.step("<Esc><F10>y");
    EXPECT_EQ(desk.run(), 0) << "the machine can run the desk again";
    EXPECT_EQ(desk.cells(ringing, 3, 0, 8), "║ Now   ");
    EXPECT_EQ(desk.file(desk.options.book_file), "# tsrdesk appointments 1\n");
}

TEST(Desk, RefusesToStartWithoutTheServicesOrWithALabelThePopupCannotShow) {
    platform::Machine machine;
    machine.load(std::make_unique<sysserv::SysServ>());
    EXPECT_EQ(run_shell(machine, {}), 1);
    EXPECT_EQ(machine.screen().row_text(0), "tsrdesk: load sysserv and uiserv before the desk");

    DeskMachine desk;
    const platform::FarPtr keyboard = desk.machine.vector(0x16);
    desk.options.label = "A label of twenty ch";
    EXPECT_EQ(desk.run(), 1);
    EXPECT_EQ(desk.machine.screen().row_text(0).substr(0, 24), "tsrdesk: the label has 2");
    EXPECT_EQ(desk.machine.vector(0x16), keyboard);
}

}  // namespace
}  // namespace tsrdesk::shell
