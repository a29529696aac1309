// Rescheduling the queue: purging due entries, reinsertion order, the clock alarm.
#include <gtest/gtest.h>

#include "alarmpop/alarm_queue.h"
#include "alarmpop/layout.h"
#include "platform/dos.h"

namespace tsrdesk::alarmpop {
namespace {

using namespace platform;
namespace L = layout;

struct QueueMachine {
    QueueMachine() : block(*machine.dos().allocate(0x40)), regs(machine.caller_registers()) {
        machine.memory().fill(FarPtr{block, 0}, 0x400, 0);
    }
    // Entries at 200h, 210h, ... in queue order.
    void queue(const std::vector<std::array<std::uint8_t, 6>>& entries) {
        const SegmentView b = machine.segment(block);
        b.set(L::alarmCount, static_cast<std::uint8_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto at = static_cast<std::uint16_t>(0x200 + 0x10 * i);
            machine.memory().write_bytes(FarPtr{block, at}, entries[i]);
            b.set(L::alarm_order(static_cast<int>(i)), at);
        }
    }
    std::vector<std::uint16_t> order() {
        std::vector<std::uint16_t> o;
        for (int i = 0; i < machine.segment(block).get(L::alarmCount); ++i)
            o.push_back(machine.segment(block).get(L::alarm_order(i)));
        return o;
    }
    std::uint16_t alarm_time() {
        machine.out8(0x70, 0x05);
        const std::uint8_t h = machine.in8(0x71);
        machine.out8(0x70, 0x03);
        return Registers::word(h, machine.in8(0x71));
    }

    Machine machine;
    std::uint16_t block;
    Registers regs;
};

const AlarmStamp kNow{0x17, 0x05, 0x93, 0x10, 0x00};
constexpr ClockYear k1993{0x19, 0x93};

TEST(Queue, OnceDropsEveryEntryDueThisMinuteAndArmsTheNext) {
    QueueMachine q;
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 0},
             {0x17, 0x05, 0x93, 0x10, 0x00, 0},
             {0x17, 0x05, 0x93, 0x10, 0x01, 0}});
    AlarmQueue(q.machine, q.regs, q.block).rescheduleFirst(kNow, k1993);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x220})) << "the one a minute later stays";
    EXPECT_EQ(q.alarm_time(), 0x1001);
}

TEST(Queue, AdvancedEntryGoesAfterEqualStampsAndBeforeLaterOnes) {
    QueueMachine q;
    // Daily at 10:00 today, then one at 10:00 tomorrow, then one at 11:00 tomorrow.
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 1},
             {0x18, 0x05, 0x93, 0x10, 0x00, 0},
             {0x18, 0x05, 0x93, 0x11, 0x00, 0}});
    AlarmQueue(q.machine, q.regs, q.block).rescheduleFirst(kNow, k1993);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x210, 0x200, 0x220}));
    EXPECT_EQ(q.machine.memory().read8(FarPtr{q.block, 0x200}), 0x18);
    EXPECT_EQ(q.alarm_time(), 0x1000);
}

TEST(Queue, ARepeatingFirstAndAOnceSecondAtTheSameTime) {
    QueueMachine q;
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 1}, {0x17, 0x05, 0x93, 0x10, 0x00, 0}});
    AlarmQueue queue(q.machine, q.regs, q.block);
    queue.rescheduleFirst(kNow, k1993);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x210, 0x200}));
    // Shown overdue the next day, the once entry's purge also drops the daily one, not later.
    queue.rescheduleFirst(AlarmStamp{0x18, 0x05, 0x93, 0x10, 0x00}, k1993);
    EXPECT_TRUE(q.order().empty());
}

// The purge and the reinsertion across the ends of 1999 and 2099 go by the true dates: an entry
// of the new year is later than every one of the old, and equal stamps keep their order.
TEST(Queue, AcrossTheEndsOfCenturiesTheQueueKeepsTheOrderOfTheDates) {
    struct Case {
        const char* name;
        AlarmStamp now;
        ClockYear clock;
        std::vector<std::array<std::uint8_t, 6>> entries;  // at 200h, 210h, ...
        std::vector<std::uint16_t> order;
        std::uint16_t alarm;
        AlarmStamp first_date;  // the stamp of the entry at 200h afterwards
    };
    const Case cases[] = {
        {"once at 1999-12-31 23:59: the 2000 entries stay",
         {0x31, 0x12, 0x99, 0x23, 0x59},
         {0x19, 0x99},
         {{0x31, 0x12, 0x99, 0x23, 0x59, 0},
          {0x01, 0x01, 0x64, 0x00, 0x00, 0},
          {0x01, 0x01, 0x64, 0x00, 0x01, 0}},
         {0x210, 0x220},
         0x0000,
         {0x31, 0x12, 0x99, 0x23, 0x59}},
        {"once at 2000-01-01 00:00: the overdue 1999 one goes too",
         {0x01, 0x01, 0x64, 0x00, 0x00},
         {0x20, 0x00},
         {{0x01, 0x01, 0x64, 0x00, 0x00, 0},
          {0x31, 0x12, 0x99, 0x23, 0x59, 0},
          {0x01, 0x01, 0x64, 0x00, 0x01, 0}},
         {0x220},
         0x0001,
         {0x01, 0x01, 0x64, 0x00, 0x00}},
        {"daily at 10:00 on 1999-12-31 goes after that day's 23:00",
         {0x31, 0x12, 0x99, 0x10, 0x00},
         {0x19, 0x99},
         {{0x31, 0x12, 0x99, 0x10, 0x00, 1}, {0x31, 0x12, 0x99, 0x23, 0x00, 0}},
         {0x210, 0x200},
         0x2300,
         {0x01, 0x01, 0x64, 0x10, 0x00}},
        {"daily into 2000 goes after an equal 2000 stamp and before a later one",
         {0x31, 0x12, 0x99, 0x23, 0x59},
         {0x19, 0x99},
         {{0x31, 0x12, 0x99, 0x23, 0x59, 1},
          {0x01, 0x01, 0x64, 0x23, 0x59, 0},
          {0x02, 0x01, 0x64, 0x00, 0x00, 0}},
         {0x210, 0x200, 0x220},
         0x2359,
         {0x01, 0x01, 0x64, 0x23, 0x59}},
        {"daily at 2099-12-31 23:59 goes after 2100's 00:00",
         {0x31, 0x12, 0xFD, 0x23, 0x59},
         {0x20, 0x99},
         {{0x31, 0x12, 0xFD, 0x23, 0x59, 1}, {0x01, 0x01, 0x64, 0x00, 0x00, 0}},
         {0x210, 0x200},
         0x0000,
         {0x01, 0x01, 0x64, 0x23, 0x59}},
    };
    for (const auto& c : cases) {
        QueueMachine q;
        q.queue(c.entries);
        AlarmQueue(q.machine, q.regs, q.block).rescheduleFirst(c.now, c.clock);
        EXPECT_EQ(q.order(), c.order) << c.name;
        EXPECT_EQ(q.alarm_time(), c.alarm) << c.name;
        const auto first = q.machine.memory().read_bytes(FarPtr{q.block, 0x200}, 5);
        EXPECT_EQ(first, (std::vector<std::uint8_t>{c.first_date.day, c.first_date.month,
                                                    c.first_date.year, c.first_date.hour,
                                                    c.first_date.minute}))
            << c.name;
    }
}

TEST(Queue, OneDailyEntryStaysFirst) {
    QueueMachine q;
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 1}});
    AlarmQueue(q.machine, q.regs, q.block).rescheduleFirst(kNow, k1993);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x200}));
    EXPECT_EQ(q.alarm_time(), 0x1000);
}

}  // namespace
}  // namespace tsrdesk::alarmpop
