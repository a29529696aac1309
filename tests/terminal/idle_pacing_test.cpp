// A program that waits for a key on the live terminal, with a simulated wall clock: the idle
// machine sleeps until its clocks' next minute, and a machine that shows more than that (a
// timer hook drawing every ten seconds) is seen to have drawn when it wakes, and is paced as a
// busy one from then on.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "drawn_screen.h"
#include "terminal/live_terminal.h"

namespace tsrdesk::terminal {
namespace {

using namespace std::chrono_literals;
using platform::Machine;
using platform::Registers;
using testing::SimulatedClock;

// Waits for keys until the session ends.
void wait_for_keys(Machine& m) {
    for (;;) {
        Registers r = m.caller_registers();
        r.ax = 0x0000;
        m.interrupt(0x16, r);
    }
}

// Runs the machine on the live terminal for `length` of simulated time.
LiveCounts run_live(Machine& m, SimulatedClock& clock, WallTime length) {
    setenv("TERM", "xterm-256color", 1);
    LiveOptions options;
    options.quiet = true;
    options.clock = &clock;
    options.terminal_fd = clock.terminal_fd();
    clock.at(clock.now() + length, [] { std::raise(SIGTERM); });
    LiveTerminal live(m, options);
    try {
        wait_for_keys(m);
    } catch (const SessionEnded&) {
    }
    return live.counts();
}

TEST(IdlePacing, AnIdleMachineSleepsUntilItsClockTurnsAMinute) {
    SimulatedClock clock;
    if (!clock.started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    Machine m;
    const LiveCounts counts = run_live(m, clock, 10min);
    // The first seconds at the lead, then one sleep a minute.
    EXPECT_LE(counts.sleeps, 20u + 10);
    EXPECT_GE(counts.deep_sleeps, 9u);
    EXPECT_LE(counts.frames, 1u) << "the screen never changed";
}

TEST(IdlePacing, AMachineThatShowsMoreThanTheMinuteIsPacedAsABusyOne) {
    SimulatedClock clock;
    if (!clock.started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    Machine m;
    // Every 182 ticks (10 s) the hook counts on in the screen's first cell.
    int ticks = 0;
    char shown = '0';
    m.set_vector(0x1C, m.add_host_routine([&](Machine& mm, Registers&) {
        if (++ticks % 182 != 0) return;
        shown = shown == '9' ? '0' : static_cast<char>(shown + 1);
        mm.memory().write8(platform::FarPtr{0xB800, 0}, static_cast<std::uint8_t>(shown));
    }));
    const WallTime start = clock.now();
    run_live(m, clock, 4min);
    // The count shows 1 after 10 s, 2 after 20 s... The machine sleeps through the first that
    // come after it fell idle, as far as its clock's next minute; once it was seen to have drawn
    // meanwhile, each change shows within the lead of its moment.
    for (int n = 1; n < 24; ++n) {
        const WallTime due =
            start + std::chrono::duration_cast<WallTime>(platform::kTickLength * 182 * n);
        const std::string digit(1, static_cast<char>('0' + n % 10));
        const auto at = testing::shown_at(clock, 0, digit, due - 1500ms);
        ASSERT_TRUE(at) << n;
        EXPECT_GE(*at, due - 1100ms) << n;
        if (due > start + 70s) {
            EXPECT_LE(*at, due + 100ms) << n;
        }
    }
}

}  // namespace
}  // namespace tsrdesk::terminal
