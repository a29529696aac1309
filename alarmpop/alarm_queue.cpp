// Rescheduling of the alarm queue: drop, advance, reinsert, and the clock alarm.
#include "alarmpop/alarm_queue.h"

#include "alarmpop/layout.h"

namespace tsrdesk::alarmpop {

using platform::FarPtr;

AlarmQueue::AlarmQueue(Machine& m, const Registers& regs, std::uint16_t block)
    : m_(m), regs_(regs), block_(m.segment(block)) {}

std::uint8_t AlarmQueue::count() const {
    return block_.get(layout::alarmCount);
}

std::uint16_t AlarmQueue::firstEntry() const {
    return block_.get(layout::alarm_order(0));
}

AlarmStamp AlarmQueue::stamp(std::uint16_t entry) const {
    const auto byte = [&](std::uint16_t field) {
        return m_.memory().read8(
            FarPtr{block_.segment(), static_cast<std::uint16_t>(entry + field)});
    };
    return {byte(layout::kDay), byte(layout::kMonth), byte(layout::kYear), byte(layout::kHour),
            byte(layout::kMinute)};
}

void AlarmQueue::setDate(std::uint16_t entry, const AlarmStamp& s) {
    const auto put = [&](std::uint16_t field, std::uint8_t v) {
        m_.memory().write8(FarPtr{block_.segment(), static_cast<std::uint16_t>(entry + field)}, v);
    };
    put(layout::kDay, s.day);
    put(layout::kMonth, s.month);
    put(layout::kYear, s.year);
}

void AlarmQueue::dropFirst() {
    const std::uint8_t n = count();
    for (int i = 0; i + 1 < n; ++i)
        block_.set(layout::alarm_order(i), block_.get(layout::alarm_order(i + 1)));
    block_.set(layout::alarmCount, static_cast<std::uint8_t>(n - 1));
}

void AlarmQueue::purgeDue(const AlarmStamp& now, int clockYear) {
    dropFirst();
    while (count() != 0 && compareStamps(stamp(firstEntry()), now, clockYear) <= 0)
        dropFirst();
}

void AlarmQueue::reinsertFirst(int clockYear) {
    const std::uint8_t n = count();
    if (n <= 1) return;
    const std::uint16_t first = firstEntry();
    const AlarmStamp advanced = stamp(first);
    int j = n;
    for (int i = 1; i < n; ++i) {
        if (compareStamps(advanced, stamp(block_.get(layout::alarm_order(i))), clockYear) < 0) {
            j = i;
            break;
        }
    }
    for (int i = 1; i < j; ++i)
        block_.set(layout::alarm_order(i - 1), block_.get(layout::alarm_order(i)));
    block_.set(layout::alarm_order(j - 1), first);
}

void AlarmQueue::rescheduleFirst(const AlarmStamp& now, ClockYear clock) {
    const std::uint16_t first = firstEntry();
    const std::uint8_t repeat = m_.memory().read8(
        FarPtr{block_.segment(), static_cast<std::uint16_t>(first + layout::kRepeat)});
    if (repeat == 0) {
        purgeDue(now, clock.inFull());
    } else {
        AlarmStamp s = stamp(first);
        advanceByRule(s, repeat, now, clock.form());
        setDate(first, s);
        reinsertFirst(clock.inFull());
    }
    armClockAlarm();
}

void AlarmQueue::armClockAlarm() {
    if (count() == 0) return;
    const AlarmStamp s = stamp(firstEntry());
    Registers clock = regs_;
    clock.ax = 0x0600;
    clock.cx = Registers::word(s.hour, s.minute);
    clock.dx = 0x0000;
    m_.interrupt(0x1A, clock);
}

void AlarmQueue::cancelClockAlarm() {
    Registers clock = regs_;
    clock.ax = 0x0700;
    m_.interrupt(0x1A, clock);
}

}  // namespace tsrdesk::alarmpop
