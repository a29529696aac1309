// The screens of the main menu that show what sysserv and uiserv do: sounds, cursor shapes,
// languages, flags and values, serial ports, message boxes and the versions.
#include <gtest/gtest.h>

#include "desk_fixture.h"

namespace tsrdesk::shell {
namespace {

using support::shows;
using support::shows_attributes;
using support::whole_rows;
using testing::DeskMachine;
using testing::kColours;

std::size_t beeps(const platform::Machine& machine) {
    std::size_t n = 0;
    for (const auto& tone : const_cast<platform::Machine&>(machine).speaker().tones())
        if (tone.divisor == 0x0533) ++n;
    return n;
}

TEST(DeskScreens, SoundSwitchesTurnOverAndTheSoundsPlayAsTheySay) {
    DeskMachine desk;
    std::size_t beeps_on = 0, beeps_off = 0;
    const auto heard = desk.step("sh<Down><Enter>");  // Hear the beep
    desk.then(heard, [&] { beeps_on = beeps(desk.machine); });
    const auto switched = desk.step("bhh<Enter>");  // Beep off (its letter chooses it), hear it
    desk.then(switched, [&] { beeps_off = beeps(desk.machine); });
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_EQ(beeps_on, 1u);
    EXPECT_EQ(beeps_off, 1u) << "a beep switched off plays nothing";
    EXPECT_TRUE(shows(
        desk.shot(switched), whole_rows(2, 11),
        {" ┌──── Desk ────┐", " │ Appointments │   ╔══════ Sounds ══════╗",
         " │ View month   │   ║ Every sound     on ║", " │ Note         │   ║ Click           on ║",
         " │ Messages     │   ║ Beep           off ║", " │ Sounds       │   ║ Alarm           on ║",
         " │ Cursor       │   ║ Hear the click     ║", " │ Ports        │   ║ Hear the beep      ║",
         " │ Flags        │   ║ Hear the alarm     ║", " │ Language     │   ╚════════════════════╝",
         " │ Info         │"}));
    EXPECT_TRUE(shows_attributes(desk.shot(switched), {3, 20, 9, 22},
                                 {"d", "d", "d", "d", "d", "d", "drrrrrrrrrrrrrrrrrrrrd", "d", "d"},
                                 kColours))
        << "the bar on the sound just heard";
    EXPECT_EQ(desk.call(0x61, 0x1804).dl(), 0);
    EXPECT_EQ(desk.call(0x61, 0x1800).dl(), 1) << "every sound is still on";
}

TEST(DeskScreens, CursorShapesAreSetAndShown) {
    DeskMachine desk;
    const auto alternative = desk.step("ca");
    const auto menu = desk.step("<Esc>");
    const auto hidden = desk.step("h");
    std::uint8_t after_hidden = 0;
    const auto back = desk.step("<Esc>");
    desk.then(back, [&] { after_hidden = desk.call(0x61, 0x0F00).bl(); });
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(
        desk.shot(alternative), whole_rows(8, 7),
        {" │ Cursor       │", " │ Ports    ╔═══════════════════════ Cursor ══════════════════════╗",
         " │ Flags    ║ The alternative cursor, lines 1 to 12, blinks here: ║",
         " │ Language ║                                                     ║",
         " │ Info     ║ Any key goes back.                                  ║",
         " │ Transfer ╚═════════════════════════════════════════════════════╝",
         " │ Quit         │"}));
    EXPECT_EQ(desk.shot(alternative).cursor_start_line(), 0x01);
    EXPECT_TRUE(desk.shot(alternative).cursor_visible());
    EXPECT_TRUE(shows(
        desk.shot(menu), whole_rows(2, 7),
        {" ┌──── Desk ────┐", " │ Appointments │   ╔══════ Cursor ══════╗",
         " │ View month   │   ║ Normal             ║", " │ Note         │   ║ Alternative in use ║",
         " │ Messages     │   ║ Hidden             ║", " │ Sounds       │   ╚════════════════════╝",
         " │ Cursor       │"}));
    EXPECT_FALSE(desk.shot(hidden).cursor_visible());
    EXPECT_EQ(after_hidden, 2) << "hidden lasts only until the cursor moves";
    EXPECT_EQ(desk.call(0x61, 0x0F00).bl(), 1) << "the desk gives back the shape it found";
}

TEST(DeskScreens, LanguageChangesTheStatusLineAtOnce) {
    DeskMachine desk;
    const auto german = desk.step("ld");
    const auto french = desk.step("lf");
    desk.step("<F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(
        shows(desk.shot(german), whole_rows(0),
              {" tsrdesk                                   Mo  03 Jun 91 09:00              ENF"}));
    EXPECT_TRUE(
        shows(desk.shot(french), whole_rows(0),
              {" tsrdesk                                   Lun 03 Jun 91 09:00              INS"}));
    EXPECT_EQ(desk.call(0x61, 0x2800).dh(), 1);
}

TEST(DeskScreens, FlagsTurnOverAndValuesAreAskedForAndChecked) {
    DeskMachine desk;
    desk.step("f<Enter>");                                 // flag of 1Eh on
    const auto refused = desk.step("v<Enter>300<Enter>");  // value of 0Eh: out of range
    const auto asked = desk.step("<Enter>");
    desk.step("42<Enter>");
    const auto cancelled = desk.step("l<Enter>99<Esc>");  // low value of 23h: Esc keeps it
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(desk.shot(refused), whole_rows(7, 6),
                      {" │ Sounds       │   │ Flag of 61h/20h        off │",
                       " │ Cursor       │   │ Va╔══════════════════════════════╗",
                       " │ Ports        │   │ Hi║ \"300\" is not a value here:   ║",
                       " │ Flags        │   │ Lo║ type a number from 0 to 255. ║",
                       " │ Language     │   │ Va╚══════════════════════════════╝",
                       " │ Info         │   │ Low byte of 61h/18h      0 │"}));
    EXPECT_TRUE(shows(desk.shot(asked), {11, 19, 5, 31},
                      {" │ Value of 61h/28h         0 │", " ╔═══ Value of 61h/0Eh ════╗0 │",
                       " ║ New value (0-255): 300  ║──┘", " ╚═════════════════════════╝", ""},
                      {"d", "drrrrrrrrrrrrrrrrrrrrrrrrrrrd", "drrrrrrrrrrrrrrrrrrrrrddddrrd",
                       "drrrrrrrrrrrrrrrrrrrrrrrrrrrd", "d"},
                      kColours))
        << "the dialog over the menu, its field in the field's colour";
    EXPECT_TRUE(shows(desk.shot(cancelled), {2, 19, 13, 32},
                      {"", " ╔══════════ Flags ═══════════╗", " ║ Flag of 61h/1Eh         on ║",
                       " ║ First flag of 61h/1Fh  off ║", " ║ Second flag of 61h/1Fh off ║",
                       " ║ Flag of 61h/20h        off ║", " ║ Value of 61h/0Eh        42 ║",
                       " ║ High value of 61h/23h    1 ║", " ║ Low value of 61h/23h     1 ║",
                       " ║ Value of 61h/28h         0 ║", " ║ Low byte of 61h/18h      0 ║",
                       " ╚════════════════════════════╝", ""}));
    EXPECT_EQ(desk.call(0x61, 0x1E00).bx, 1);
    EXPECT_EQ(desk.call(0x61, 0x0E00).dl(), 42);
    EXPECT_EQ(desk.call(0x61, 0x2300).dl(), 1);
}

TEST(DeskScreens, SerialPortsAndInfo) {
    DeskMachine desk;
    const auto ports = desk.step("p");
    const auto info = desk.step("<Esc>i");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(
        shows(desk.shot(ports), whole_rows(7, 10),
              {" │ Sounds       │",
               " │ Curs╔═════════════════════════ Serial ports ════════════════════════╗",
               " │ Port║ COM1  9600 bit/s, 8 data bits, no parity, 1 stop bit  (E3h)   ║",
               " │ Flag║ COM2  2400 bit/s, 7 data bits, even parity, 1 stop bit  (BAh) ║",
               " │ Lang║ COM3  not installed                                           ║",
               " │ Info║ COM4  not installed                                           ║",
               " │ Tran║                                                               ║",
               " │ Quit║ sysserv names speeds up to 9600 bit/s.                        ║",
               " └─────╚═══════════════════════════════════════════════════════════════╝", ""}));
    EXPECT_TRUE(
        shows(desk.shot(info), whole_rows(7, 10),
              {" │ Sounds       │",
               " │ Cursor   ╔════════════════════════ Info ════════════════════════╗",
               " │ Ports    ║ sysserv 1.020 answers INT 61h, uiserv 1.020 INT 60h. ║",
               " │ Flags    ║ Screen 80 x 25, text video at B800h, origin 0, 0.    ║",
               " │ Language ║ Model byte FCh: an AT.                               ║",
               " │ Info     ║ SystemDataBlock at segment 0241h.                    ║",
               " │ Transfer ║ DOS date 1991-06-03.                                 ║",
               " │ Quit     ║ Scroll Lock on with left Shift held (61h/2Fh): no.   ║",
               " └──────────╚══════════════════════════════════════════════════════╝", ""}));
}

TEST(DeskScreens, MessageBoxesWaitBeepAndShowTheTextTyped) {
    DeskMachine desk;
    std::size_t beeped = 0;
    const auto waiting = desk.step("m<Enter>");
    desk.then(waiting, [&] { beeped = beeps(desk.machine); });
    const auto titled = desk.step("<Esc>t");
    const auto typed = desk.step("<Esc>yBring the cake<Enter>");
    const auto own_titled = desk.step("<Esc>");
    desk.step("<Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_EQ(beeped, 1u);
    EXPECT_TRUE(shows(
        desk.shot(waiting), whole_rows(7, 6),
        {" │ Sounds       │   └───────────────┘",
         " │ Cursor       │   ╔══════════════════════════════════════╗",
         " │ Ports        │   ║ This box beeped and waits for a key. ║",
         " │ Flags        │   ║ Then it gives the screen back.       ║",
         " │ Language     │   ╚══════════════════════════════════════╝", " │ Info         │"}));
    EXPECT_TRUE(shows(
        desk.shot(titled), whole_rows(9, 6),
        {" │ Ports        │", " │ Flags        │   ╔════════════ A titled box ════════════╗",
         " │ Language     │   ║ The title stands on the frame,       ║",
         " │ Info         │   ║ the lines inside. Any key goes back. ║",
         " │ Transfer     │   ╚══════════════════════════════════════╝", " │ Quit         │"}));
    EXPECT_TRUE(shows(desk.shot(titled), whole_rows(23),
                      {" uiserv's function 12h: a title on the frame."}, {"h"}, kColours))
        << "the hint of the item its letter chose";
    EXPECT_TRUE(shows(desk.shot(typed), whole_rows(7, 5),
                      {" │ Sounds       │   └───────────────┘",
                       " │ Cursor       │              ╔════════════════╗",
                       " │ Ports        │              ║ Bring the cake ║",
                       " │ Flags        │              ╚════════════════╝", " │ Language     │"}));
    EXPECT_TRUE(shows(desk.shot(own_titled), whole_rows(10, 5),
                      {" │ Flags        │", " │ Language     │              ╔═ Your message ═╗",
                       " │ Info         │              ║ Bring the cake ║",
                       " │ Transfer     │              ╚════════════════╝", " │ Quit         │"}));
}

}  // namespace
}  // namespace tsrdesk::shell
