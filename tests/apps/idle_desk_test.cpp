// The idle desk on a simulated wall clock: it wakes only when something can change (the clock's
// minute, an alarm, a key, a book saved by another program), and shows each change on time; a
// suspended host makes the PC's clock step forward instead of running the hours it slept.
#include <gtest/gtest.h>

#include "simulated_desk.h"
#include "terminal/drawn_screen.h"

namespace tsrdesk::app {
namespace {

using namespace std::chrono_literals;
using terminal::WallTime;
using testing::SimulatedDesk;

constexpr platform::CalendarTime kMonday{1991, 6, 3, 9, 0, 30};
constexpr const char* kNoPty = "no pseudo-terminal can be made here";

// The first moment anything on the screen showed `text`, from `since` on.
std::optional<WallTime> shown_anywhere(const SimulatedDesk& d, std::string_view text,
                                       WallTime since = WallTime{0}) {
    return terminal::testing::shown_at(d.clock, -1, text, since);
}

// The first moment row `row` showed `text`, from `since` on.
std::optional<WallTime> shown_on(const SimulatedDesk& d, int row, std::string_view text,
                                 WallTime since = WallTime{0}) {
    return terminal::testing::shown_at(d.clock, row, text, since);
}

void expect_near(std::optional<WallTime> shown, WallTime due, const std::string& what) {
    ASSERT_TRUE(shown) << what << " never showed";
    EXPECT_GE(*shown, due - 1100ms) << what << " showed early";
    EXPECT_LE(*shown, due + 1100ms) << what << " showed late";
}

// Late in an hour, when the status line's minutes (of 4450h / 16 ticks) come up to two seconds
// after the clock's, so that each minute has two moments to wake for.
TEST(IdleDesk, WakesTwiceAMinuteAndTurnsTheClockOnTime) {
    SimulatedDesk d({1991, 6, 3, 9, 45, 30});
    if (!d.run(10min)) GTEST_SKIP() << kNoPty;
    // The status line shows 09:46 thirty seconds on, and each minute after.
    for (int minute = 46; minute <= 54; ++minute) {
        const auto shown = shown_on(d, 0, "09:" + std::to_string(minute));
        ASSERT_TRUE(shown) << minute;
        const WallTime turn = d.after(30s + (minute - 46) * 1min);
        EXPECT_GE(*shown, turn - 1100ms) << minute;
        EXPECT_LE(*shown, turn + 2200ms) << minute;
    }
    // After the first seconds at the lead, with the desk's first frames: two wakeups a minute.
    EXPECT_LE(d.counts().sleeps, 25u + 2 * 10) << "wakeups in ten minutes";
    std::size_t frames_after_first_minute = 0;
    for (const auto& o : d.clock.output())
        if (o.at >= d.after(1min)) ++frames_after_first_minute;
    EXPECT_LE(frames_after_first_minute, 2u * 9 + 1);
    EXPECT_GE(frames_after_first_minute, 9u);
}

TEST(IdleDesk, AnAlarmRingsToTheSecondAndAKeyIsTakenAtOnce) {
    SimulatedDesk d(kMonday, "1991-06-03 09:04 once Dentist at four\n");
    d.clock.at(d.after(2min + 10s), [&] { d.clock.type("t"); });
    if (!d.run(5min)) GTEST_SKIP() << kNoPty;
    // 09:04:00 is three and a half minutes on.
    expect_near(shown_anywhere(d, "║ Dentist at four"), d.after(3min + 30s), "the alarm");
    const auto transfer = shown_anywhere(d, "Note to send");
    ASSERT_TRUE(transfer) << "the key was not taken";
    EXPECT_LE(*transfer, d.after(2min + 10s + 100ms)) << "the key waited for the desk to wake";
}

TEST(IdleDesk, ABookSavedByAnotherProgramShowsAtOnce) {
    SimulatedDesk d(kMonday);
    d.clock.at(d.after(2min + 10s), [&] {
        std::ofstream(d.path("saved")) << "# tsrdesk appointments 1\n"
                                       << "1991-06-03 11:00 once Lunch with Kim\n";
        std::filesystem::rename(d.path("saved"), d.path("appointments"));
    });
    if (!d.run(3min)) GTEST_SKIP() << kNoPty;
    const auto lunch = shown_anywhere(d, "Lunch with Kim");
    ASSERT_TRUE(lunch) << "the book's change never showed";
    EXPECT_LE(*lunch, d.after(2min + 10s + 1100ms));
}

// Another program writing its own file in the book's folder wakes the desk (the watch is on
// the folder) only for a moment: it goes back to sleep as though nothing had come.
TEST(IdleDesk, FilesWrittenBesideTheBookDoNotKeepItAwake) {
    SimulatedDesk alone(kMonday), beside(kMonday);
    constexpr int kWrites = 5;
    for (int i = 0; i < kWrites; ++i)
        beside.clock.at(beside.after(1min + 10s + i * 20s),
                        [&beside, i] { std::ofstream(beside.path("other")) << i; });
    if (!alone.run(4min)) GTEST_SKIP() << kNoPty;
    ASSERT_TRUE(beside.run(4min));
    EXPECT_LE(beside.counts().sleeps, alone.counts().sleeps + 2 * kWrites);
}

// The host slept two hours: the PC's clock steps to the host's, as when the host's clock is
// set, instead of the machine running two hours of virtual time to catch up (and the clock
// follower then stepping the PC's clock back from where that run left it).
TEST(IdleDesk, AHostThatSleptStepsThePcClockForward) {
    SimulatedDesk d(kMonday);
    d.clock.at(d.after(2min + 10s), [&] { d.clock.jump(2h); });
    const platform::PitClocks start = d.machine().now();
    if (!d.run(2h + 5min)) GTEST_SKIP() << kNoPty;
    const auto ran = d.machine().now() - start;
    EXPECT_LT(ran, std::chrono::minutes(10)) << "the machine ran the hours the host slept";
    // Back at 11:02:40; the PC's clock shows it within a few seconds, and never goes back.
    const WallTime woke = d.after(2h + 2min + 10s);
    const auto stepped = shown_on(d, 0, "11:02", woke);
    ASSERT_TRUE(stepped) << terminal::testing::drawn_row(d.clock, 0);
    EXPECT_LE(*stepped, woke + 6s);
    EXPECT_FALSE(shown_on(d, 0, "09:0", *stepped)) << "the PC's clock went back";
    expect_near(shown_on(d, 0, "11:04", woke), d.after(2h + 3min + 30s), "11:04");
}

}  // namespace
}  // namespace tsrdesk::app
