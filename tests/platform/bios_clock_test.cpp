// Timer tick, midnight, DOS date, the real-time clock and its alarm on INT 4Ah.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/bcd.h"
#include "platform/bda.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::call_int;

MachineProfile starting_at(int hour, int minute, int second, int year = 1991, int month = 6,
                           int day = 3) {
    MachineProfile p = MachineProfile::at();
    p.clock_start = CalendarTime{year, month, day, hour, minute, second};
    return p;
}

std::uint32_t ticks(Machine& m) {
    return m.segment(bda::kSegment).get(bda::kTickCount);
}

TEST(TickCount, StartsAtTheClockTimeAndCountsEighteenPerSecond) {
    Machine m(starting_at(12, 0, 0));
    const std::uint32_t start = ticks(m);
    EXPECT_EQ(start, 43200ull * kPitHz / 65536);
    m.idle(std::chrono::seconds(10));
    EXPECT_EQ(ticks(m) - start, 182u);
}

TEST(TickCount, WrapsAtMidnightSettingTheFlagThatAh00ReportsOnce) {
    Machine m(starting_at(23, 59, 55));
    m.idle(std::chrono::seconds(10));
    EXPECT_LT(ticks(m), 200u);
    EXPECT_EQ(m.segment(bda::kSegment).get(bda::kMidnightFlag), 1);
    const Registers first = call_int(m, 0x1A, 0x0000);
    EXPECT_NE(first.al(), 0);
    EXPECT_EQ((std::uint32_t{first.cx} << 16) | first.dx, ticks(m));
    EXPECT_EQ(call_int(m, 0x1A, 0x0000).al(), 0) << "the flag is reported once";
}

TEST(DosDate, AdvancesAfterMidnightUnlessSomeoneTookTheFlag) {
    Machine m(starting_at(23, 59, 50, 1991, 12, 31));
    EXPECT_EQ(call_int(m, 0x21, 0x2A00).cx, 1991);
    m.idle(std::chrono::seconds(20));
    const Registers r = call_int(m, 0x21, 0x2A00);
    EXPECT_EQ(r.cx, 1992);
    EXPECT_EQ(r.dx, 0x0101);
    EXPECT_EQ(r.al(), 3) << "1 January 1992 was a Wednesday";

    Machine robbed(starting_at(23, 59, 50, 1991, 12, 31));
    robbed.idle(std::chrono::seconds(20));
    call_int(robbed, 0x1A, 0x0000);  // a program reads the count through the BIOS first
    EXPECT_EQ(call_int(robbed, 0x21, 0x2A00).cx, 1991);
}

TEST(Clock, ReadsTimeAndDateInBcdAndSetsThem) {
    Machine m(starting_at(9, 41, 7, 2024, 2, 29));
    m.idle(std::chrono::seconds(3));
    const Registers time = call_int(m, 0x1A, 0x0200);
    EXPECT_EQ(time.cx, 0x0941);
    EXPECT_EQ(time.dh(), 0x10);
    EXPECT_FALSE(time.flag(Flag::Carry));
    const Registers date = call_int(m, 0x1A, 0x0400);
    EXPECT_EQ(date.cx, 0x2024);
    EXPECT_EQ(date.dx, 0x0229);

    call_int(m, 0x1A, [](Registers& r) {
        r.ax = 0x0500;
        r.cx = 0x1999;
        r.dx = 0x1231;
    });
    EXPECT_EQ(call_int(m, 0x1A, 0x0400).cx, 0x1999);
    EXPECT_EQ(m.rtc().time().day, 31);
}

// Each register read costs its two port accesses, at the moments they come: the seconds read
// last show the second that began during the call, and a tick due meanwhile is taken on the way.
TEST(Clock, ReadsEachRegisterAtItsOwnMomentAndTakesTheTicksOnTheWay) {
    struct Case {
        PitClocks port_access;  // long enough, the call spans more than a tick's interval
        bool tick_on_the_way;
    };
    for (const Case c : {Case{PitClocks{100}, false}, Case{PitClocks{12000}, true}}) {
        SCOPED_TRACE(c.tick_on_the_way ? "a tick on the way" : "nothing due");
        MachineProfile p = starting_at(9, 41, 0);
        p.port_access = c.port_access;
        Machine m(p);
        // The call starts so that second `s` begins between the minutes' read and the seconds';
        // the first such second whose call meets a tick as the case wants it.
        int s = 0;
        PitClocks start{0}, end{0};
        for (bool found = false; !found && s < 10;) {
            ++s;
            start = to_pit_clocks(std::chrono::seconds(s)) - p.bios_call - 5 * p.port_access;
            end = start + p.bios_call + 6 * p.port_access;
            m.idle(start - m.now());
            found = (m.events().next_due_or_never() < end) == c.tick_on_the_way;
        }
        ASSERT_EQ(m.events().next_due_or_never() < end, c.tick_on_the_way);
        const std::uint32_t ticks_before = ticks(m);
        const Registers time = call_int(m, 0x1A, 0x0200);
        EXPECT_EQ(time.cx, 0x0941);
        EXPECT_EQ(time.dh(), to_bcd(s));
        if (c.tick_on_the_way)
            EXPECT_GT(ticks(m), ticks_before);
        else
            EXPECT_EQ(m.now(), end);
    }
}

TEST(Clock, TickCountCanBeSet) {
    Machine m;
    call_int(m, 0x1A, [](Registers& r) {
        r.ax = 0x0100;
        r.cx = 0x0001;
        r.dx = 0x0002;
    });
    EXPECT_EQ(ticks(m), 0x00010002u);
}

// Counts INT 4Ah calls; the handler can wait inside for a while with interrupts enabled.
struct AlarmCounter {
    std::vector<PitClocks> calls;
    int depth = 0;
    int max_depth = 0;
    PitClocks wait_inside{0};

    void install(Machine& m) {
        m.set_vector(0x4A, m.add_host_routine([this](Machine& mm, Registers& r) {
            calls.push_back(mm.now());
            max_depth = std::max(max_depth, ++depth);
            if (wait_inside.count() > 0) {
                r.set_flag(Flag::Interrupt, true);
                mm.elapse(wait_inside);
            }
            --depth;
        }));
    }
};

// From outside the machine, or with `base` from inside a routine (on the stack it runs on).
Registers set_alarm(Machine& m, std::uint16_t hour_minute, std::uint8_t second = 0,
                    std::optional<Registers> base = std::nullopt) {
    Registers r = base ? *base : m.caller_registers();
    r.ax = 0x0600;
    r.cx = hour_minute;
    r.set_dh(second);
    m.interrupt(0x1A, r);
    return r;
}

TEST(Alarm, RaisesInt4AAtTheTimeAndAgainEachDayUntilReset) {
    Machine m(starting_at(10, 0, 0));
    AlarmCounter alarms;
    alarms.install(m);
    EXPECT_FALSE(set_alarm(m, 0x1000, 0x30).flag(Flag::Carry));
    EXPECT_TRUE(set_alarm(m, 0x1100).flag(Flag::Carry)) << "one alarm at a time";
    m.idle(std::chrono::seconds(29));
    EXPECT_TRUE(alarms.calls.empty());
    m.idle(std::chrono::seconds(2));
    ASSERT_EQ(alarms.calls.size(), 1u);
    EXPECT_NEAR(std::chrono::duration<double>(alarms.calls[0]).count(), 30.0, 0.01);
    m.idle(std::chrono::hours(24));
    EXPECT_EQ(alarms.calls.size(), 2u);
    call_int(m, 0x1A, 0x0700);
    m.idle(std::chrono::hours(25));
    EXPECT_EQ(alarms.calls.size(), 2u);
    EXPECT_FALSE(set_alarm(m, 0x1200).flag(Flag::Carry)) << "after a reset it can be set again";
}

TEST(Alarm, WaitsWhileInterruptsAreDisabled) {
    Machine m(starting_at(10, 0, 0));
    AlarmCounter alarms;
    alarms.install(m);
    set_alarm(m, 0x1000, 0x01);
    m.set_vector(0x69, m.add_host_routine([](Machine& mm, Registers&) {
        mm.elapse(std::chrono::seconds(5));  // IF is clear in here
    }));
    call_int(m, 0x69, 0x0000);
    EXPECT_TRUE(alarms.calls.empty());
    m.idle(PitClocks{1000});
    EXPECT_EQ(alarms.calls.size(), 1u) << "taken once interrupts are enabled";
}

TEST(Alarm, SecondAlarmReachesTheHandlerWhileTheFirstWaits) {
    Machine m(starting_at(10, 0, 0));
    AlarmCounter alarms;
    alarms.wait_inside = std::chrono::seconds(90);
    alarms.install(m);
    set_alarm(m, 0x1000, 0x10);
    // The first handler changes the alarm to a minute later and waits; the BIOS sent EOI
    // before calling INT 4Ah, so the second alarm nests inside the first.
    m.set_vector(0x4A, m.add_host_routine([&, inner = m.vector(0x4A)](Machine& mm, Registers& r) {
        if (alarms.calls.empty()) {
            Registers reset = r;
            reset.ax = 0x0700;
            mm.interrupt(0x1A, reset);
            set_alarm(mm, 0x1001, 0x10, r);
        }
        mm.chain(inner, r);
    }));
    m.idle(std::chrono::minutes(5));
    EXPECT_EQ(alarms.calls.size(), 2u);
    EXPECT_EQ(alarms.max_depth, 2);
}

}  // namespace
}  // namespace tsrdesk::platform
