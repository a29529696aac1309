// The desk's main screen, its colours, the ways out of it, and F10 from inside a dialog.
#include <gtest/gtest.h>

#include "desk/shell/demo_screen.h"
#include "desk_fixture.h"
#include "platform/bda.h"

namespace tsrdesk::shell {
namespace {

using namespace std::chrono_literals;
using support::Picture;
using support::shows;
using support::shows_attributes;
using support::whole_rows;
using testing::DeskMachine;
using testing::kColours;
using testing::kMainScreen;

// The quit question as it stands over any screen.
const Picture kQuitQuestion = {"╔════════ Quit ════════╗", "║Are you sure (Y/N)?   ║",
                               "╚══════════════════════╝"};
constexpr support::Region kQuitBox{10, 28, 3, 24};

// The help of the Sounds menu.
const Picture kSoundsHelp = {"╔═════════════════════════ Sounds ═════════════════════════╗",
                             "║ Enter on a switch turns it on or off. A sound plays only ║",
                             "║ while its own switch and Every sound are on.             ║",
                             "║ Hear plays it as programs do: the alarm sounds until a   ║",
                             "║ key is pressed, or for twenty pairs of tones.            ║",
                             "║ Esc goes back.                                           ║",
                             "║                                                          ║",
                             "║ Any key goes back.                                       ║",
                             "╚══════════════════════════════════════════════════════════╝"};
constexpr support::Region kSoundsHelpBox{8, 10, 9, 60};

// The Sounds menu waiting for a choice, rows 2 to 12.
const Picture kSoundsMenu = {" ┌──── Desk ────┐",
                             " │ Appointments │   ╔══════ Sounds ══════╗",
                             " │ View month   │   ║ Every sound     on ║",
                             " │ Note         │   ║ Click           on ║",
                             " │ Messages     │   ║ Beep            on ║",
                             " │ Sounds       │   ║ Alarm           on ║",
                             " │ Cursor       │   ║ Hear the click     ║",
                             " │ Ports        │   ║ Hear the beep      ║",
                             " │ Flags        │   ║ Hear the alarm     ║",
                             " │ Language     │   ╚════════════════════╝",
                             " │ Info         │"};

TEST(Desk, MainScreenShowsMenuTodayStatusAndKeys) {
    DeskMachine desk;
    const auto shown = desk.step("");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    const platform::Screen& s = desk.shot(shown);
    // The name and the status line, the bar on the current item, the hints dim, the key names
    // in the keys row.
    Picture colours(25, "d");
    colours[0] = "TTTTTTTT.";
    colours[3] = "ddrrrrrrrrrrrrrrd";
    colours[4] = "dddddddddddddddddddhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhd";
    colours[23] = "h";
    colours[24] = "rkkkkkrrrrrrrkkkkkkrrrrrrrkkkrrrrrrrrkkrrrrrrrkkkr";
    EXPECT_TRUE(shows(s, whole_rows(0, 25), kMainScreen, colours, kColours));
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
        // The Today panel around the question (the menu beside it is drawn as the key left it).
        EXPECT_TRUE(shows(desk.shot(asked), {9, 18, 5, 62},
                          {"│                                                            │",
                           "│         ╔════════ Quit ════════╗                           │",
                           "│         ║Are you sure (Y/N)?   ║                           │",
                           "│         ╚══════════════════════╝                           │",
                           "│                                                            │"}));
        EXPECT_TRUE(
            shows_attributes(desk.shot(asked), {9, 27, 5, 26},
                             {"d", "drrrrrrrrrrrrrrrrrrrrrrrrd", "drrrrrrrrrrrrrrrrrrrrrddrd",
                              "drrrrrrrrrrrrrrrrrrrrrrrrd", "d"},
                             kColours))
            << "the question in the dialogs' colours, its answer in the field's";
        if (c.ends)
            EXPECT_EQ(desk.screen(after), "") << "the desk had ended";
        else
            EXPECT_TRUE(shows(desk.shot(after), whole_rows(9, 5),
                              Picture(kMainScreen.begin() + 9, kMainScreen.begin() + 14)))
                << "the panel whole again";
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
    EXPECT_TRUE(shows(
        desk.shot(asked), whole_rows(2, 13),
        {" ┌──── Desk ────┐", " │ Appointments │   ╔══════ Sounds ══════╗",
         " │ View month   │   ║ Every sound     on ║", " │ Note         │   ║ Click           on ║",
         " │ Messages     │   ║ Beep            on ║", " │ Sounds       │   ║ Alarm           on ║",
         " │ Cursor       │   ║ Hear the click     ║", " │ Ports        │   ║ Hear the beep      ║",
         " │ Flags        │   ║ Hear t╔════════ Quit ════════╗",
         " │ Language     │   ╚═══════║Are you sure (Y/N)?   ║",
         " │ Info         │           ╚══════════════════════╝", " │ Transfer     │",
         " │ Quit         │"}));
    Picture sounds = kSoundsMenu;
    sounds.insert(sounds.end(), {" │ Transfer     │", " │ Quit         │"});
    EXPECT_TRUE(shows(desk.shot(back), whole_rows(2, 13), sounds)) << "the question has gone";
    EXPECT_EQ(desk.screen(back).find("Are you sure"), std::string::npos);
    EXPECT_TRUE(shows_attributes(desk.shot(back), {3, 20, 9, 22},
                                 {"d", "d", "d", "drrrrrrrrrrrrrrrrrrrrd", "d", "d", "d", "d", "d"},
                                 kColours))
        << "the bar is still on Beep";
    platform::Registers r = desk.machine.caller_registers();
    r.ax = 0x1804;
    desk.machine.interrupt(0x61, r);
    EXPECT_EQ(r.dl(), 0) << "Enter after the question switched the beep off";
}

// While the screen of an item is open the Desk menu stands inactive with its bar on that item,
// however it was chosen: by its letter, where the bar never moved there, or by Enter.
TEST(Desk, TheInactiveDeskMenuShowsItsBarOnTheChosenItem) {
    const Picture menu = {" ┌──── Desk ────┐", " │ Appointments │", " │ View month   │",
                          " │ Note         │", " │ Messages     │", " │ Sounds       │",
                          " │ Cursor       │", " │ Ports        │", " │ Flags        │",
                          " │ Language     │", " │ Info         │", " │ Transfer     │",
                          " │ Quit         │", " └──────────────┘"};
    const std::pair<const char*, int> cases[] = {
        {"s", 4}, {"s<Esc>l", 8}, {"<Down><Down><Down><Enter>", 3}, {"i<Esc><Up><Up>c", 5}};
    for (const auto& [keys, item] : cases) {
        SCOPED_TRACE(keys);
        DeskMachine desk;
        const auto open = desk.step(keys);
        desk.step("<Esc><F10>y");
        ASSERT_EQ(desk.run(), 0);
        Picture colours(menu.size(), "d");
        colours[static_cast<std::size_t>(item) + 1] = "ddrrrrrrrrrrrrrrd";
        EXPECT_TRUE(shows(desk.shot(open), {2, 0, 14, 17}, menu, colours, kColours));
    }
}

TEST(Desk, F10InsideAMessageBoxAndTheEditor) {
    for (const char* open : {"m<Enter>", "n", "fv"}) {
        SCOPED_TRACE(open);
        DeskMachine desk;
        const auto asked = desk.step(std::string(open) + "<F10>");
        desk.step("y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(shows(desk.shot(asked), kQuitBox, kQuitQuestion));
    }
}

TEST(Desk, HelpOfThePlaceOnF1) {
    DeskMachine desk;
    const auto main_help = desk.step("<F1>");
    const auto sounds_help = desk.step("<Esc>s<F1>");
    const auto back = desk.step("<Esc>");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(
        desk.shot(main_help), whole_rows(5, 17),
        {" ║ Note   ╔════════════════════════ The desk ════════════════════════╗         │",
         " ║ Message║ Up and Down move, Enter opens; or press an item's first  ║         │",
         " ║ Sounds ║ letter. Esc goes back one step, here it asks to quit.    ║         │",
         " ║ Cursor ║                                                          ║         │",
         " ║ Ports  ║ Tab (or Right) goes from the Today panel to the month:   ║         │",
         " ║ Flags  ║ the calendar, and the appointments of each day.          ║         │",
         " ║ Languag║                                                          ║         │",
         " ║ Info   ║ To add an appointment: press A, then Ins; type the date, ║         │",
         " ║ Transfe║ the time and the text, each ended with Enter.            ║         │",
         " ║ Quit   ║                                                          ║         │",
         " ╚════════║ F10 or Ctrl-C quits from anywhere (it asks first); F1    ║         │",
         "          ║ shows the keys of each place.                            ║         │",
         "          ║                                                          ║         │",
         "          ║ Any key goes back.                                       ║         │",
         "          ╚══════════════════════════════════════════════════════════╝         │",
         "                  │                                                            │",
         "                  │                                                            │"}));
    EXPECT_TRUE(shows(desk.shot(sounds_help), kSoundsHelpBox, kSoundsHelp));
    EXPECT_TRUE(shows(desk.shot(back), whole_rows(2, 11), kSoundsMenu));
}

struct AlarmKey {
    const char* key;
    support::Region box;
    const Picture* shows;
    const char* answer;
};

// The alarm of 61h/15h polls the keyboard: F10 and F1 act at once, and once the question or
// the help has gone the alarm plays on to its end without another key. The key arrives at
// each clock of one keyboard test in turn, so that it finds the alarm's poll loop at every
// point of its round: a key that came between the hook's look at the buffer and the test it
// answers was read by the alarm as its stop key, and the alarm waited for another.
TEST(Desk, F10AndF1WhileTheAlarmPlaysActAtOnceAndTheAlarmGoesOn) {
    const platform::PitClocks poll = platform::MachineProfile::at().keyboard_poll;
    for (const AlarmKey c : {AlarmKey{"<F10>", kQuitBox, &kQuitQuestion, "n"},
                             AlarmKey{"<F1>", kSoundsHelpBox, &kSoundsHelp, "x"}}) {
        for (platform::PitClocks late{0}; late < poll; ++late) {
            SCOPED_TRACE(std::string(c.key) + " " + std::to_string(late.count()) +
                         " PIT clocks late");
            DeskMachine desk;
            const auto alarm_tones = [&desk] {
                std::size_t n = 0;
                for (const auto& tone : desk.machine.speaker().tones())
                    if (tone.divisor == 0x0140) ++n;
                return n;
            };
            desk.delay_steps(late);
            desk.step("s<Down><Down><Down><Down><Down><Down><Enter>");  // Hear the alarm
            std::size_t tones_asked = 0, tones_at_end = 0;
            const auto asked = desk.step(c.key, 1000ms);
            desk.then(asked, [&] { tones_asked = alarm_tones(); });
            const auto ended = desk.step(c.answer, 500ms);  // taken 40 s later
            desk.then(ended, [&] { tones_at_end = alarm_tones(); });
            desk.step("<Esc><F10>y", 40s);
            ASSERT_EQ(desk.run(), 0);
            EXPECT_TRUE(shows(desk.shot(asked), c.box, *c.shows));
            EXPECT_GT(tones_at_end, tones_asked) << "the alarm went on after the answer";
            EXPECT_TRUE(shows(desk.shot(ended), whole_rows(2, 11), kSoundsMenu))
                << "the menu waits again";
            if (HasFailure()) return;
        }
    }
}

// An alarm popup that comes up while the hook takes an F10 it found in front flushes that key,
// and the hook's read waits for the next one: that key goes to the alarm of 61h/15h whose
// test the hook was answering, and ends it as any key does. The F10 arrives at points of the
// last two keyboard tests before the popup's interrupt.
TEST(Desk, AKeyAfterAPopupThatFlushedTheF10BeingTakenEndsTheAlarm) {
    const platform::CalendarTime before_the_minute{1991, 6, 3, 9, 0, 58};
    const std::string book = "# tsrdesk appointments 1\n1991-06-03 09:01 once Call Bob\n";
    platform::PitClocks popup{0};  // when the popup's interrupt comes, in a run without keys
    {
        DeskMachine desk(support::at_clock(before_the_minute));
        std::ofstream(desk.options.book_file) << book;
        desk.machine.set_tracer([&](const platform::Machine::InterruptTrace& t) {
            if (t.vector == 0x4A && !t.out && popup == platform::PitClocks{0})
                popup = desk.machine.now();
        });
        desk.step("<Esc><Esc><F10>y", 10s);
        ASSERT_EQ(desk.run(), 0);
    }
    const platform::PitClocks poll = platform::MachineProfile::at().keyboard_poll;
    for (platform::PitClocks early{0}; early < 2 * poll; early += poll / 6) {
        SCOPED_TRACE(std::to_string(early.count()) + " PIT clocks before the popup");
        DeskMachine desk(support::at_clock(before_the_minute));
        std::ofstream(desk.options.book_file) << book;
        const auto alarm_tones = [&desk] {
            std::size_t n = 0;
            for (const auto& tone : desk.machine.speaker().tones())
                if (tone.divisor == 0x0140) ++n;
            return n;
        };
        desk.step("s<Down><Down><Down><Down><Down><Down><Enter>", 200ms);  // Hear the alarm
        desk.delay_steps(popup - desk.booted - platform::to_pit_clocks(200ms) - early);
        desk.step("<F10>", 0ms);
        desk.step("<Esc>", 1s);  // stops the popup's sound
        desk.step("<Esc>", 1s);  // closes the popup
        desk.step("x", 1s);
        std::size_t tones_after = 0, tones_later = 0;
        const auto after = desk.step("", 2s);
        desk.then(after, [&] { tones_after = alarm_tones(); });
        const auto later = desk.step("", 2s);
        desk.then(later, [&] { tones_later = alarm_tones(); });
        desk.step("<Esc><F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_EQ(desk.file(desk.options.book_file),
                  "# tsrdesk appointments 2\n1991-06-03 09:01 once;rang=1991-06-03 Call Bob\n")
            << "the popup rang";
        Picture menu = kSoundsMenu;
        menu.insert(menu.end(), {" │ Transfer     │", " │ Quit         │", " └──────────────┘"});
        menu.insert(menu.end(), 7, "");
        menu.push_back(" The alarm: any key stops it.");
        EXPECT_TRUE(shows(desk.shot(after), whole_rows(2, 22), menu))
            << "the Sounds menu waits again, and no help or question stands over it";
        EXPECT_EQ(tones_later, tones_after) << "x ended the alarm";
        if (HasFailure()) return;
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
        // All of it but the hint of the item now current.
        EXPECT_TRUE(shows(desk.shot(back), whole_rows(0, 23),
                          Picture(kMainScreen.begin(), kMainScreen.begin() + 23)));
        EXPECT_TRUE(shows(desk.shot(back), whole_rows(24), {kMainScreen[24]}));
    }
}

// The live desk's lock-key legend leaves the keys row 55 columns: each screen with a help
// still names F1 there, its Esc and the quit key.
TEST(Desk, WithTheLiveLegendEachKeysRowKeepsEscF1AndTheQuitKey) {
    const std::string menu = " Enter Choose  Letter Jump  Esc Back  F1 Help  F10 Quit   ";
    const std::pair<const char*, std::string> cases[] = {
        {"a", " A/C/D Add/Edit/Del  F Find  Esc Back  F1 Help  F10 Quit  "},
        {"af", " Enter Find  Esc Cancel  F1 Help  F10 Quit                "},
        {"afx<Enter>", " A/C/D Add/Edit/Del  F Find  Esc All  F1 Help  F10 Quit   "},
        {"a<Ins>", " Enter Next  F2 Save  Esc Cancel  F1 Help  F10 Quit       "},
        {"v", " Arrows Move  PgUp/Dn Month  Esc Back  F1 Help  F10 Quit  "},
        {"n", " Enter Save  Esc Save  Ins Insert  F1 Help  F10 Quit      "},
        {"m", menu},
        {"s", menu},
        {"c", menu},
        {"f", menu},
        {"l", menu},
        {"t", menu},
        {"tr", " Esc Stop  F1 Help  F10 Quit                              "},
    };
    for (const auto& [keys, row] : cases) {
        SCOPED_TRACE(keys);
        DeskMachine desk;
        desk.options.lock_key_legend = "Alt+Shift+N/C/S Locks";
        const auto open = desk.step(keys);
        desk.step("<F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(shows(desk.shot(open), whole_rows(24), {row + "Alt+Shift+N/C/S Locks"}));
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
    EXPECT_TRUE(
        shows(shown, whole_rows(2, 3),
              {" ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
               " ║ Appointments ║ │ Today, Mon 03 Jun 1991                                     │",
               " ║ View month   ║ │   09:00  Now                                               │"}))
        << "shown, and not rung: nobody is there to close a popup";
    EXPECT_TRUE(shows(shown, whole_rows(24), {kMainScreen[24]}));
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
    EXPECT_TRUE(shows(desk.shot(ringing), {1, 0, 5, 27},
                      {"", "╔ 91/06/03 09:00 Desk 01 ╗", "║ Now                    ║",
                       "╚════════════════════════╝", " │              │ │"},
                      {"d", "a", "a", "a", "d"}, kColours))
        << "the popup in the alarm's colours";
    EXPECT_EQ(desk.file(desk.options.book_file),
              "# tsrdesk appointments 2\n1991-06-03 09:00 once;rang=1991-06-03 Now\n")
        << "it rang, and stays in the book as past";
}

TEST(Desk, RefusesToStartWithoutTheServicesOrWithALabelThePopupCannotShow) {
    support::ResidentMachine sysserv_alone(support::Residents::Sysserv);
    EXPECT_EQ(run_shell(sysserv_alone.machine, {}), 1);
    EXPECT_EQ(sysserv_alone.machine.screen().row_text(0),
              "tsrdesk: load sysserv and uiserv before the desk");

    DeskMachine desk;
    const platform::FarPtr keyboard = desk.machine.vector(0x16);
    desk.options.label = "A label of twenty ch";
    EXPECT_EQ(desk.run(), 1);
    EXPECT_TRUE(shows(desk.machine.screen(), whole_rows(0, 2),
                      {"tsrdesk: the label has 20 characters; the popup shows 19 at most", ""}));
    EXPECT_EQ(desk.machine.vector(0x16), keyboard);
}

}  // namespace
}  // namespace tsrdesk::shell
