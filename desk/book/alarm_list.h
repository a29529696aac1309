// The appointment application's side of the AlarmListBlock: the queue that alarmpop rings
// from, filled from the book, and the book following what alarmpop did to it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "desk/book/book.h"
#include "desk/book/clock_stamp.h"
#include "desk/book/queue_change.h"
#include "platform/machine.h"

namespace tsrdesk::book {

// Reaches the machine as a DOS application does: DOS for its memory, interrupt 61h for the
// SystemDataBlock, interrupt 1Ah for the clock and its alarm, and the block in memory.
class AlarmList {
  public:
    static constexpr std::size_t kQueueLimit = 255;

    // Allocates the block (INT 21h AH=48h), writes `label` (UTF-8, at most kMaxLabelChars,
    // as text_refusal checks; std::invalid_argument otherwise), popupDepth 0 and an empty
    // queue, puts its segment at word 10Dh of the SystemDataBlock (INT 61h AX=2200h) and
    // resets the clock alarm. Every call is made with a copy of `caller` (its SS:SP is the
    // stack they use). Throws std::runtime_error when DOS has no memory for the block or
    // sysserv gives no SystemDataBlock, MachineFault when sysserv is not loaded.
    AlarmList(platform::Machine& machine, const platform::Registers& caller,
              std::string_view label);

    [[nodiscard]] std::uint16_t segment() const { return block_; }

    enum class Publish {
        Written,       // the queue holds the book's next occurrences; the alarm is set
        PopupActive,   // a popup is showing: nothing was touched; publish again after it
        QueueChanged,  // alarmpop changed the queue since it was written: collect first
    };
    // Writes the queue anew: the next occurrence of each appointment from the clock's present
    // minute on, earliest first, at most kQueueLimit; only moments of the clock's century
    // that alarmpop does not order before now (a year of the next century waits until the
    // clock is in it: call publish again after midnight). Then sets the clock alarm for the
    // first, or leaves it reset. The alarm is reset before the clock is read and the block
    // written, so no alarm can find a half-written queue. When the first entry's minute has
    // come (an appointment of the present minute, or the minute came while the alarm was
    // being set), INT 4Ah is raised at once, so it rings now, not tomorrow.
    Publish publish(const Book& book);

    // What alarmpop has done to the queue since it was last written or collected, applied to
    // `book` (apply_changes) and returned, so the caller can save it. Reads memory only.
    std::vector<QueueChange> collect(Book& book);

    // The occurrences queued now by the last publish, in queue order.
    struct Queued {
        Appointment appointment;
        Moment when;
    };
    [[nodiscard]] std::vector<Queued> queued() const;

  private:
    struct Slot {
        std::uint16_t offset;     // of the entry in the block
        Appointment appointment;  // as the book held it
        ClockStamp stamp;         // as last written or seen
        Moment when;
    };
    struct ClockReading {
        Moment now;
        ClockStamp stamp;
        int century;
    };

    [[nodiscard]] platform::SegmentView block() const;
    [[nodiscard]] bool popup_active() const;
    [[nodiscard]] bool changed_since_written() const;
    [[nodiscard]] ClockStamp entry_stamp(std::uint16_t offset) const;
    [[nodiscard]] std::vector<std::uint16_t> order_in_block() const;
    void remember_block();
    void write_queue(std::vector<Slot> slots);
    ClockReading read_clock();
    void cancel_clock_alarm();
    void arm_clock_alarm();  // for the block's first entry, when it has one
    platform::Registers call(std::uint8_t vector, std::uint16_t ax, std::uint16_t bx = 0,
                             std::uint16_t cx = 0, std::uint16_t dx = 0);

    platform::Machine& machine_;
    platform::Registers caller_;
    std::uint16_t block_ = 0;
    std::vector<Slot> slots_;           // our entries that the queue holds, in queue order
    std::vector<std::uint16_t> order_;  // alarmOrder as last written or collected
    std::vector<Queued> ended_;         // occurrences that rang last of their appointments
};

}  // namespace tsrdesk::book
