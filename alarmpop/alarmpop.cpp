// alarmpop's installation and its interrupt 4Ah handler.
#include "alarmpop/alarmpop.h"

#include "alarmpop/alarm_queue.h"
#include "alarmpop/layout.h"
#include "alarmpop/popup.h"
#include "platform/program_image.h"
#include "platform/resident.h"

namespace tsrdesk::alarmpop {

namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Registers;

constexpr std::uint8_t kIret = 0xCF;

// The first entry's date against today's, by the dates they stand for (compareDates): a later
// day is not due; the hour and minute are the clock alarm's business.
bool due(const AlarmStamp& entry, const ActivationRecord& today) {
    const int clockYear = ClockYear{today.century(), today.clockYear()}.inFull();
    return compareDates(entry, today.stamp(), clockYear) <= 0;
}

void nothingToShow(Machine& m, const Registers& regs) {
    Registers notice = regs;
    notice.ax = 0x1D00;
    m.interrupt(0x61, notice);
}

}  // namespace

std::vector<std::uint8_t> AlarmPop::image() const {
    platform::ProgramImage image = platform::resident::new_image(layout::kImageEnd);
    image.put(layout::kInt4AEntry, kIret);
    return image.bytes();
}

void AlarmPop::start(Machine& m, Registers& regs) {
    const std::uint16_t seg = regs.cs;
    m.add_routine(FarPtr{seg, layout::kInt4AEntry},
                  [this](Machine& mm, Registers& r) { handle(mm, r); });
    platform::resident::set_vector(m, regs, 0x4A, FarPtr{seg, layout::kInt4AEntry});
    platform::resident::keep_resident(m, regs, layout::kResidentParagraphs);
}

// INT 4Ah. Every register comes back as it went in. The activation record sits on the stack
// of the interrupted program, below its interrupt frame.
void AlarmPop::handle(Machine& m, Registers& r) {
    Registers regs = r;
    regs.sp = static_cast<std::uint16_t>(regs.sp - ActivationRecord::kBytes);
    const ActivationRecord record{m, regs.stack_top()};
    const auto block = findAlarmList(m, regs);
    if (!block) return nothingToShow(m, regs);
    regs.ds = regs.es = *block;
    AlarmQueue queue(m, regs, *block);
    if (queue.count() == 0) {
        queue.cancelClockAlarm();
        return nothingToShow(m, regs);
    }
    readClockStamp(m, regs, record);
    if (!due(queue.stamp(queue.firstEntry()), record)) return nothingToShow(m, regs);
    queue.cancelClockAlarm();

    const platform::SegmentView data = m.segment(*block);
    // A popup is active only if one of ours is: a popupDepth left non-zero in a block with no
    // popup showing would otherwise send this activation to resume one that does not exist.
    if (data.get(layout::popupDepth) != 0 && !active_.empty()) throw Replacement{active_.back()};

    const ResumePoint me{regs.ss, regs.sp, record.at.offset};
    data.set(layout::resumeStackSegment, me.stackSegment);
    data.set(layout::resumeStackPointer, me.stackPointer);
    data.set(layout::resumeFramePointer, me.record);
    data.set(layout::popupDepth, std::uint8_t{1});
    active_.push_back(me);
    try {
        runPopup(m, regs, *block, me);
    } catch (...) {
        active_.pop_back();
        throw;
    }
    active_.pop_back();
}

// The popup sequence, and a replacement sequence for every due alarm that arrives while it
// shows: the replacing activation drops everything under way and this activation goes on.
void AlarmPop::runPopup(Machine& m, const Registers& regs, std::uint16_t block,
                        const ResumePoint& me) {
    const ActivationRecord record{m, FarPtr{me.stackSegment, me.record}};
    // The popup sequence works on a copy of the caller's registers, DS and ES on the block.
    Registers popupRegs = regs;
    bool replacing = false;
    for (;;) {
        try {
            if (!replacing) {
                popupSequence(m, popupRegs, record);
            } else {
                if (const auto again = findAlarmList(m, popupRegs)) block = *again;
                popupRegs.ds = popupRegs.es = block;
                readClockStamp(m, popupRegs, record);
                const platform::SegmentView data = m.segment(block);
                data.set(layout::popupDepth,
                         static_cast<std::uint8_t>(data.get(layout::popupDepth) + 1));
                replacementSequence(m, popupRegs, record);
            }
            m.segment(block).set(layout::popupDepth, std::uint8_t{0});
            return;
        } catch (const Replacement& replacement) {
            if (!(replacement.target == me)) throw;
            replacing = true;
        }
    }
}

}  // namespace tsrdesk::alarmpop
