// Click, beep and alarm: switches, lengths scaled by the model byte, the alarm's key polls.
#include <gtest/gtest.h>

#include "sysserv_fixture.h"

namespace tsrdesk::sysserv {
namespace {

using testing::SysservMachine;
using namespace platform;

double seconds(PitClocks d) {
    return std::chrono::duration<double>(d).count();
}

std::vector<Tone> play(SysservMachine& s, std::uint16_t ax) {
    s.machine.speaker().clear_log();
    s.call(ax);
    return s.machine.speaker().tones();
}

TEST(SoundSwitches, OnlyTheSoundsSwitchedOnPlay) {
    struct Case {
        std::uint8_t device_flags;
        std::size_t click, beep, alarm;
    };
    const Case cases[] = {
        {0x00, 1, 1, 40}, {0x10, 0, 0, 0}, {0x20, 0, 1, 40}, {0x40, 1, 0, 40},
        {0x80, 1, 1, 0},  {0xE0, 0, 0, 0}, {0x30, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SysservMachine s;
        s.data().set(layout::deviceFlags, c.device_flags);
        EXPECT_EQ(play(s, 0x1500).size(), c.click) << std::hex << int(c.device_flags);
        EXPECT_EQ(play(s, 0x1501).size(), c.beep) << std::hex << int(c.device_flags);
        EXPECT_EQ(play(s, 0x1600).size(), c.beep) << std::hex << int(c.device_flags);
        EXPECT_EQ(play(s, 0x1700).size(), c.beep) << std::hex << int(c.device_flags);
        EXPECT_EQ(play(s, 0x1502).size(), c.alarm) << std::hex << int(c.device_flags);
        EXPECT_TRUE(play(s, 0x1503).empty());
    }
}

TEST(Beep, LastsAboutATenthOfASecondOnAtAndXt) {
    for (const auto& profile : {MachineProfile::at(), MachineProfile::xt()}) {
        SysservMachine s(profile);
        const auto tones = play(s, 0x1501);
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_EQ(tones[0].divisor, 0x0533);
        EXPECT_NEAR(tones[0].frequency_hz(), 896.5, 0.5);
        // 65535 passes on the AT, 26214 slower passes on the XT.
        EXPECT_NEAR(seconds(tones[0].length), 0.1, 0.005) << profile.name;
    }
}

TEST(Beep, Functions16And17KeepEveryRegister) {
    SysservMachine s;
    for (const std::uint16_t ax : {0x1600, 0x17FF}) {
        Registers in = s.machine.caller_registers();
        in.ax = ax;
        in.bx = 0x1111;
        in.cx = 0x2222;
        in.dx = 0x3333;
        Registers out = in;
        s.machine.interrupt(0x61, out);
        EXPECT_EQ(out, in);
    }
}

TEST(Beep, ModelByteIsReadAfreshEachTime) {
    SysservMachine s;
    const double at = seconds(play(s, 0x1501)[0].length);
    s.machine.memory().write8(FarPtr{0xF000, 0xFFFE}, 0xFE);
    const double scaled = seconds(play(s, 0x1501)[0].length);
    EXPECT_NEAR(scaled / at, 26214.0 / 65535.0, 0.01);
}

TEST(Click, IsASinglePass) {
    SysservMachine s;
    const auto tones = play(s, 0x1500);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].divisor, 0x0533);
    EXPECT_LT(seconds(tones[0].length), 0.0001);
}

TEST(Alarm, FortyTonesInPairsWithShortAndLongPauses) {
    SysservMachine s;
    const std::uint32_t ticks = s.machine.memory().read32(FarPtr{0x40, 0x6C});
    const auto tones = play(s, 0x1502);
    ASSERT_EQ(tones.size(), 40u);
    for (const auto& t : tones) {
        EXPECT_EQ(t.divisor, 0x0140);
        EXPECT_NEAR(seconds(t.length), 0.1, 0.005);
    }
    const auto gap = [&](std::size_t i) {
        return seconds(tones[i + 1].start - (tones[i].start + tones[i].length));
    };
    const double short_pause = gap(0), long_pause = gap(1);
    EXPECT_NEAR(long_pause / short_pause, 12288.0 / 1280.0, 0.2);
    for (std::size_t i = 0; i + 1 < tones.size(); ++i)
        EXPECT_NEAR(gap(i), i % 2 == 0 ? short_pause : long_pause, 0.001) << i;
    // Timer ticks went on during the sound.
    const double total = seconds(tones.back().start + tones.back().length - tones.front().start);
    EXPECT_NEAR(s.machine.memory().read32(FarPtr{0x40, 0x6C}) - ticks, total * 18.2, 20);
}

TEST(Alarm, AKeyEndsItAfterOneToneAndIsTakenOut) {
    struct Case {
        const char* name;
        bool waiting_before;
    };
    for (const auto& c :
         {Case{"key pressed during the first pause", false}, Case{"key waiting before", true}}) {
        MachineProfile p = MachineProfile::at();
        p.typing_interval =
            to_pit_clocks(std::chrono::milliseconds(120));  // lands in the first pause
        SysservMachine s(p);
        s.machine.keyboard().type(KeyEvent::stroke(0x011B));
        if (c.waiting_before) s.machine.idle(std::chrono::milliseconds(200));
        const auto tones = play(s, 0x1502);
        EXPECT_EQ(tones.size(), 1u) << c.name;
        Registers test = s.machine.caller_registers();
        test.ax = 0x0100;
        s.machine.interrupt(0x16, test);
        EXPECT_TRUE(test.flag(Flag::Zero)) << c.name << ": the key is gone";
    }
}

TEST(Alarm, XtPollsFewerTimesButLastsAsLong) {
    SysservMachine at;
    SysservMachine xt(MachineProfile::xt());
    const auto a = play(at, 0x1502), x = play(xt, 0x1502);
    ASSERT_EQ(x.size(), 40u);
    EXPECT_NEAR(seconds(x[0].length), seconds(a[0].length), 0.005);
}

}  // namespace
}  // namespace tsrdesk::sysserv
