// When an idle machine may next show something of its own accord: its clocks' next minute, a
// scheduled event, and never known while machine code holds the timer's vectors.
#include "platform/quiet_until.h"

#include <gtest/gtest.h>

#include "platform/bda.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using namespace std::chrono_literals;

TEST(NextMinuteTick, TheEarlierOfTheTwoReadingsOfTheCount) {
    const struct {
        std::uint32_t ticks, next;
    } cases[] = {
        {0, 1093},             // 00:01 by both
        {1093, 2185},          // 00:02 by seconds first (2184.8), by 4450h / 16 at 2186
        {65543, 65544},        // 01:00, an hour of 65543.4 ticks
        {1507497, 1507498},    // 23:00 by hours of 100076h / 16 first (1507497.6)
        {0x1800AF, 0x1800B0},  // midnight, where the count begins again
        {0x1800B0, 0x1800B1},  // a count poked past the day's: the next tick
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_minute_tick(c.ticks), c.next) << c.ticks;
}

TEST(QuietUntil, TheClocksNextMinuteAnAlarmAndNotWithMachineCodeOnTheTimer) {
    MachineProfile profile = MachineProfile::at();
    profile.clock_start = CalendarTime{1991, 6, 3, 10, 0, 17};
    Machine m(profile);
    const auto seconds_ahead = [&m] {
        const auto until = quiet_until(m);
        return until ? std::chrono::duration<double>(*until - m.now()).count() : -1.0;
    };
    // The real-time clock reads 10:01 43 s on; the tick count, set from it at boot, as well.
    EXPECT_NEAR(seconds_ahead(), 43.0, 0.06);
    // An alarm at 10:00:30 (INT 1Ah AH=06h).
    testing::call_int(m, 0x1A, [](Registers& r) {
        r.ax = 0x0600;
        r.cx = 0x1000;
        r.dx = 0x3000;
    });
    EXPECT_NEAR(seconds_ahead(), 13.0, 0.06);
    m.idle(14s);
    EXPECT_NEAR(seconds_ahead(), 29.0, 0.06) << "the alarm rang: the minute again";
    // A program of machine code on INT 1Ch may draw at any tick.
    m.memory().write8(FarPtr{0x2000, 0}, 0xCF);  // IRET
    m.set_vector(0x1C, FarPtr{0x2000, 0});
    EXPECT_FALSE(quiet_until(m));
}

}  // namespace
}  // namespace tsrdesk::platform
