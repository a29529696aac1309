// The alarm queue in the AlarmListBlock: its first entry, rescheduling, and the clock alarm.
#pragma once

#include "alarmpop/calendar.h"
#include "platform/machine.h"

namespace tsrdesk::alarmpop {

using platform::Machine;
using platform::Registers;

class AlarmQueue {
  public:
    // The block at segment `block`; BIOS calls are made with copies of `regs`.
    AlarmQueue(Machine& m, const Registers& regs, std::uint16_t block);

    [[nodiscard]] std::uint8_t count() const;
    [[nodiscard]] std::uint16_t firstEntry() const;
    [[nodiscard]] AlarmStamp stamp(std::uint16_t entry) const;
    void setDate(std::uint16_t entry, const AlarmStamp& s);

    // Drops the shown entry (RepeatCode 0) with every entry already due, or advances it by its
    // rule and puts it back in order; then sets the clock alarm for the first entry. `now` is
    // the clock's stamp and `clock` the clock's year. Stamps are ordered by the dates they
    // stand for, seen from the clock's year (compareStamps).
    void rescheduleFirst(const AlarmStamp& now, ClockYear clock);
    void purgeDue(const AlarmStamp& now, int clockYear);
    // The first entry goes after every entry with an equal stamp and before the first later one.
    void reinsertFirst(int clockYear);
    // The clock alarm at the first entry's hour and minute; nothing when the queue is empty.
    void armClockAlarm();
    void cancelClockAlarm();

  private:
    void dropFirst();

    Machine& m_;
    const Registers& regs_;
    platform::SegmentView block_;
};

}  // namespace tsrdesk::alarmpop
