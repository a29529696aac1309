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

TEST(Queue, OnceDropsEveryEntryDueThisMinuteAndArmsTheNext) {
    QueueMachine q;
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 0},
             {0x17, 0x05, 0x93, 0x10, 0x00, 0},
             {0x17, 0x05, 0x93, 0x10, 0x01, 0}});
    AlarmQueue(q.machine, q.regs, q.block).rescheduleFirst(kNow, YearForm::Bcd1900s);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x220})) << "the one a minute later stays";
    EXPECT_EQ(q.alarm_time(), 0x1001);
}

TEST(Queue, AdvancedEntryGoesAfterEqualStampsAndBeforeLaterOnes) {
    QueueMachine q;
    // Daily at 10:00 today, then one at 10:00 tomorrow, then one at 11:00 tomorrow.
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 1},
             {0x18, 0x05, 0x93, 0x10, 0x00, 0},
             {0x18, 0x05, 0x93, 0x11, 0x00, 0}});
    AlarmQueue(q.machine, q.regs, q.block).rescheduleFirst(kNow, YearForm::Bcd1900s);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x210, 0x200, 0x220}));
    EXPECT_EQ(q.machine.memory().read8(FarPtr{q.block, 0x200}), 0x18);
    EXPECT_EQ(q.alarm_time(), 0x1000);
}

TEST(Queue, ARepeatingFirstAndAOnceSecondAtTheSameTime) {
    QueueMachine q;
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 1}, {0x17, 0x05, 0x93, 0x10, 0x00, 0}});
    AlarmQueue queue(q.machine, q.regs, q.block);
    queue.rescheduleFirst(kNow, YearForm::Bcd1900s);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x210, 0x200}));
    // Shown overdue the next day, the once entry's purge also drops the daily one, not later.
    queue.rescheduleFirst(AlarmStamp{0x18, 0x05, 0x93, 0x10, 0x00}, YearForm::Bcd1900s);
    EXPECT_TRUE(q.order().empty());
}

TEST(Queue, OneDailyEntryStaysFirst) {
    QueueMachine q;
    q.queue({{0x17, 0x05, 0x93, 0x10, 0x00, 1}});
    AlarmQueue(q.machine, q.regs, q.block).rescheduleFirst(kNow, YearForm::Bcd1900s);
    EXPECT_EQ(q.order(), (std::vector<std::uint16_t>{0x200}));
    EXPECT_EQ(q.alarm_time(), 0x1000);
}

}  // namespace
}  // namespace tsrdesk::alarmpop
