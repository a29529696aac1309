// The popup of a due alarm: the saved screen area, the message box, the sound, the wait.
#pragma once

#include <cstdint>
#include <optional>

#include "alarmpop/calendar.h"
#include "platform/machine.h"

namespace tsrdesk::alarmpop {

using platform::Machine;
using platform::Registers;

// The activation record of one handler activation, on the stack of the interrupted program:
// the clock's date and time as an AlarmStamp, then the clock's own year and century bytes.
struct ActivationRecord {
    static constexpr std::uint16_t kBytes = 8;
    Machine& m;
    platform::FarPtr at;

    [[nodiscard]] AlarmStamp stamp() const;
    [[nodiscard]] std::uint8_t clockYear() const;
    [[nodiscard]] std::uint8_t century() const;
    void write(const AlarmStamp& s, std::uint8_t clockYear, std::uint8_t century) const;
};

// The block's segment, or nothing when there is no SystemDataBlock or no AlarmListBlock.
std::optional<std::uint16_t> findAlarmList(Machine& m, const Registers& regs);
// The clock's date and time into the record; a century other than 19h adds 64h to the year.
void readClockStamp(Machine& m, const Registers& regs, const ActivationRecord& record);

// The two sequences; `regs` has DS = ES = the block's segment.
void popupSequence(Machine& m, const Registers& regs, const ActivationRecord& record);
void replacementSequence(Machine& m, const Registers& regs, const ActivationRecord& record);

}  // namespace tsrdesk::alarmpop
