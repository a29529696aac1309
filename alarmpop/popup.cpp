// The popup and replacement sequences and the operations they are made of.
#include "alarmpop/popup.h"

#include <string>

#include "alarmpop/alarm_queue.h"
#include "alarmpop/layout.h"
#include "platform/interrupt_on_copy.h"

namespace tsrdesk::alarmpop {

namespace {

using platform::FarPtr;
using platform::Flag;
using platform::interrupt_on_copy;

// The popup area's top-left corner: two rows below sysserv's screen origin.
std::uint16_t popupCorner(Machine& m, const Registers& regs) {
    const Registers origin = interrupt_on_copy(m, regs, 0x61, {0x1000});
    return Registers::word(static_cast<std::uint8_t>(origin.dh() + 2), origin.dl());
}

void savePopupArea(Machine& m, const Registers& regs) {
    const platform::SegmentView block = m.segment(regs.ds);
    const Registers cursor = interrupt_on_copy(m, regs, 0x10, {0x0300});
    block.set(layout::savedCursorRow, cursor.dh());
    block.set(layout::savedCursorColumn, cursor.dl());
    interrupt_on_copy(m, regs, 0x60,
                      {0x0800, 0, 0x0427, popupCorner(m, regs), layout::kSaveBuffer});
}

void restorePopupArea(Machine& m, const Registers& regs) {
    const platform::SegmentView block = m.segment(regs.ds);
    interrupt_on_copy(m, regs, 0x60,
                      {0x0802, 0, 0x0427, popupCorner(m, regs), layout::kSaveBuffer});
    interrupt_on_copy(
        m, regs, 0x10,
        {0x0200, 0, 0,
         Registers::word(block.get(layout::savedCursorRow), block.get(layout::savedCursorColumn))});
    interrupt_on_copy(m, regs, 0x61, {0x0F01, Registers::low(block.get(layout::savedCursorState))});
}

// The box of uiserv's message is 4 columns wider than the longer of its title (15 characters
// of date and time, the label, 2 of the count) and its text; it must lie within the 40 columns
// saved under it, or cells of it stay on the screen after Esc.
constexpr std::size_t kPopupColumns = 40;
constexpr std::size_t kLabelShown = kPopupColumns - 4 - 17;
constexpr std::size_t kTextShown = kPopupColumns - 4;
// The list: the title, the text and three NULs.
static_assert(17 + kLabelShown + kTextShown + 3 <= layout::kMessageBytes,
              "the cut texts always fit messageBuffer");

// The popup's TextList in messageBuffer: date, time, the label and the popup count as the
// title, the entry's text as the one line, each cut so that the box fits the popup area.
void buildAlarmMessage(Machine& m, const Registers& regs, const ActivationRecord& record) {
    const platform::SegmentView block = m.segment(regs.ds);
    const AlarmStamp now = record.stamp();
    const auto digits = [](std::uint8_t bcd) {
        return std::string{static_cast<char>('0' + (bcd >> 4)),
                           static_cast<char>('0' + (bcd & 0x0F))};
    };
    std::string title = digits(record.clockYear()) + "/" + digits(now.month) + "/" +
                        digits(now.day) + " " + digits(now.hour) + ":" + digits(now.minute) + " ";
    const std::string label =
        m.memory().read_string(FarPtr{regs.ds, layout::kLabelText}, layout::kLabelBytes - 1);
    const std::uint8_t depth = std::min<std::uint8_t>(block.get(layout::popupDepth), 99);
    const std::string count{static_cast<char>('0' + depth / 10),
                            static_cast<char>('0' + depth % 10)};
    const AlarmQueue queue(m, regs, regs.ds);
    const std::string text = m.memory().read_string(
        FarPtr{regs.ds, static_cast<std::uint16_t>(queue.firstEntry() + layout::kAlarmText)},
        kTextShown);
    std::string list = title + label.substr(0, kLabelShown) + count;
    list.push_back('\0');
    list += text;
    list.push_back('\0');
    list.push_back('\0');
    m.memory().write_bytes(FarPtr{regs.ds, layout::kMessageBuffer},
                           std::vector<std::uint8_t>(list.begin(), list.end()));
}

void showAlarmBox(Machine& m, const Registers& regs) {
    const platform::SegmentView block = m.segment(regs.ds);
    interrupt_on_copy(m, regs, 0x60,
                      {0x1200, 0x0000, 0, popupCorner(m, regs), layout::kMessageBuffer});
    const Registers hidden = interrupt_on_copy(m, regs, 0x61, {0x0F01, 0x0000});
    block.set(layout::savedCursorState, hidden.bx);
}

void flushKeyboard(Machine& m, const Registers& regs) {
    while (!interrupt_on_copy(m, regs, 0x16, {0x0100}).flag(Flag::Zero))
        interrupt_on_copy(m, regs, 0x16, {0x0000});
}

void waitForEscape(Machine& m, const Registers& regs) {
    while (interrupt_on_copy(m, regs, 0x16, {0x0000}).al() != 0x1B) {
    }
}

void soundAndReschedule(Machine& m, const Registers& regs, const ActivationRecord& record) {
    interrupt_on_copy(m, regs, 0x61, {0x1502});
    AlarmQueue(m, regs, regs.ds)
        .rescheduleFirst(record.stamp(), ClockYear{record.century(), record.clockYear()});
}

}  // namespace

AlarmStamp ActivationRecord::stamp() const {
    const auto b = [&](int i) { return m.memory().read8(at.plus(i)); };
    return {b(0), b(1), b(2), b(3), b(4)};
}

std::uint8_t ActivationRecord::clockYear() const {
    return m.memory().read8(at.plus(5));
}

std::uint8_t ActivationRecord::century() const {
    return m.memory().read8(at.plus(6));
}

void ActivationRecord::write(const AlarmStamp& s, std::uint8_t clockYear,
                             std::uint8_t century) const {
    const std::uint8_t bytes[] = {s.day, s.month, s.year, s.hour, s.minute, clockYear, century, 0};
    for (int i = 0; i < kBytes; ++i)
        m.memory().write8(at.plus(i), bytes[i]);
}

std::optional<std::uint16_t> findAlarmList(Machine& m, const Registers& regs) {
    const Registers system = interrupt_on_copy(m, regs, 0x61, {0x2200});
    if (system.ds == 0) return std::nullopt;
    const std::uint16_t block = m.segment(system.ds).get(layout::alarmListSegment);
    if (block == 0) return std::nullopt;
    return block;
}

void readClockStamp(Machine& m, const Registers& regs, const ActivationRecord& record) {
    const Registers time = interrupt_on_copy(m, regs, 0x1A, {0x0200});
    const Registers date = interrupt_on_copy(m, regs, 0x1A, {0x0400});
    const std::uint8_t century = date.ch();
    const auto year = static_cast<std::uint8_t>(date.cl() + (century != 0x19 ? 0x64 : 0));
    record.write(AlarmStamp{date.dl(), date.dh(), year, time.ch(), time.cl()}, date.cl(), century);
}

void popupSequence(Machine& m, const Registers& regs, const ActivationRecord& record) {
    savePopupArea(m, regs);
    buildAlarmMessage(m, regs, record);
    showAlarmBox(m, regs);
    flushKeyboard(m, regs);
    soundAndReschedule(m, regs, record);
    waitForEscape(m, regs);
    restorePopupArea(m, regs);
}

void replacementSequence(Machine& m, const Registers& regs, const ActivationRecord& record) {
    restorePopupArea(m, regs);
    buildAlarmMessage(m, regs, record);
    showAlarmBox(m, regs);
    soundAndReschedule(m, regs, record);
    waitForEscape(m, regs);
    restorePopupArea(m, regs);
}

}  // namespace tsrdesk::alarmpop
