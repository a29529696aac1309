// The screens of the main menu that show what sysserv and uiserv do: sounds, cursor shapes,
// languages, flags and values, serial ports, message boxes and the versions.
#include <gtest/gtest.h>

#include "desk_fixture.h"

namespace tsrdesk::shell {
namespace {

using testing::DeskMachine;
using testing::has;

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
    EXPECT_TRUE(has(desk.screen(switched), "║ Beep           off ║"));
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
    EXPECT_TRUE(
        has(desk.screen(alternative), "The alternative cursor, lines 1 to 12, blinks here:"));
    EXPECT_TRUE(has(desk.screen(alternative), "║ Any key goes back."));
    EXPECT_EQ(desk.shot(alternative).cursor_start_line(), 0x01);
    EXPECT_TRUE(desk.shot(alternative).cursor_visible());
    EXPECT_TRUE(has(desk.screen(menu), "║ Alternative in use ║"));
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
    EXPECT_EQ(desk.cells(german, 0, 42, 20), " Mo  03 Jun 91 09:00");
    EXPECT_EQ(desk.cells(french, 0, 42, 20), " Lun 03 Jun 91 09:00");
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
    EXPECT_TRUE(has(desk.screen(refused), "\"300\" is not a value here:"));
    EXPECT_TRUE(has(desk.screen(refused), "type a number from 0 to 255."));
    EXPECT_TRUE(has(desk.screen(asked), " New value (0-255): 300"));
    EXPECT_TRUE(has(desk.screen(cancelled), "║ Value of 61h/0Eh        42 ║"));
    EXPECT_TRUE(has(desk.screen(cancelled), "║ Flag of 61h/1Eh         on ║"));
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
    EXPECT_TRUE(has(desk.screen(ports),
                    "║ COM1  9600 bit/s, 8 data bits, no parity, 1 stop bit  (E3h)   ║"));
    EXPECT_TRUE(has(desk.screen(ports), "║ COM3  not installed"));
    EXPECT_TRUE(has(desk.screen(info), "sysserv 1.020 answers INT 61h, uiserv 1.020 INT 60h."));
    EXPECT_TRUE(has(desk.screen(info), "Model byte FCh: an AT."));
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
    EXPECT_TRUE(has(desk.screen(waiting), "║ This box beeped and waits for a key. ║"));
    EXPECT_TRUE(has(desk.screen(titled), "═ A titled box ═"));
    EXPECT_EQ(desk.row(titled, 23), " uiserv's function 12h: a title on the frame.")
        << "the hint of the item its letter chose";
    EXPECT_TRUE(has(desk.screen(typed), "║ Bring the cake ║"));
    EXPECT_TRUE(has(desk.screen(own_titled), "Your message"));
    EXPECT_TRUE(has(desk.screen(own_titled), "║ Bring the cake ║"));
}

}  // namespace
}  // namespace tsrdesk::shell
