// The appointment application's side of the AlarmListBlock: the queue that alarmpop rings
// from, filled from the book, and the book following what alarmpop did to it.
#pragma once

#include <cstdint>
#include <optional>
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
    // Writes the queue anew and sets the clock alarm for its first entry, or leaves it reset.
    // An entry rings at an occurrence's alarm (its reminder ahead of its start, or the start)
    // with what the popup shows of it (popup_text). A repeating appointment whose rule alarmpop
    // follows (no weekdays, count, end day, exceptions, reminder or all-day) is queued with
    // its rule, which alarmpop moves it on by; any other occurrence as one that rings once.
    // It holds the next alarm of each appointment from the earliest one still owed on:
    // the present minute, or earlier when an occurrence before it has not rung yet (one left
    // out of the last queue, or one still queued whose minute the clock passed over); an
    // appointment owed several times over rings once (owed_occurrence). alarmpop drops, with
    // the entry it shows, every other entry due by that minute, unshown: so the queue holds
    // one entry for a minute, and of those due by the present minute only the first. The others
    // are left out and owed; they ring one after the other as the publishes after each
    // ringing queue them. At most kQueueLimit entries, up to the end of the year after the
    // clock's when that lies in the next century (alarmpop reads a year byte as the year
    // nearest the clock's): later ones of the next century wait until the clock is in it, and
    // one of the last century that is owed is queued at the present minute. The alarm is reset
    // before the clock is read and the block written, so no alarm can find a half-written queue.
    // When the first entry's minute has come (it is overdue or of the present minute, or the minute
    // came while the alarm was being set), INT 4Ah is raised at once, so it rings now, not
    // tomorrow.
    Publish publish(const Book& book);
    // Whether the queue wants writing anew: the last publish could not write it (a popup,
    // an alarm meanwhile), or the clock's minute is not the one it was written in (the minute
    // has turned, or the day, or the clock was set). Reads the clock unless a popup shows.
    [[nodiscard]] bool publish_due();

    // What alarmpop has done to the queue since it was last written or collected, applied to
    // `book` (apply_changes) and returned, so the caller can save it: each occurrence that rang
    // is marked so in its appointment (`rang`). An entry queued with a repeating rule that
    // left the queue was dropped unshown, with another of its minute: it changes nothing and
    // is owed to the next publish. Reads memory only.
    std::vector<QueueChange> collect(Book& book);

    // Makes the occurrences from `from` on owed, as though they had been left out of the queue:
    // the next publish queues those that have come. For a program that takes over the ringing
    // of a book from another, or from its own last run (Bell).
    void owe_from(Moment from);
    // The earliest occurrence still owed at the clock's minute as last read: one queued or left
    // out that has not rung, or that minute when everything before it has rung. (What rang
    // last of its appointment in that minute, and stays on that occurrence, moves it on by a
    // minute.) Nothing before the clock was read.
    [[nodiscard]] std::optional<Moment> owed_from() const;

    // The occurrences queued now by the last publish, in queue order.
    struct Queued {
        Appointment appointment;
        Moment when;   // when it rings
        Moment start;  // when the occurrence starts
    };
    [[nodiscard]] std::vector<Queued> queued() const;

  private:
    struct Slot {
        std::uint16_t offset;     // of the entry in the block
        Appointment appointment;  // as the book held it
        ClockStamp stamp;         // as last written or seen
        Moment when;              // the occurrence's alarm
        Moment start;             // the occurrence's start
        Moment stamped;           // what the stamp written stood for: `when`, or the present
                                  // minute for an owed one of the last century
        std::uint8_t repeat;      // the RepeatCode written
    };
    struct ClockReading {
        Moment now;
        ClockStamp stamp;
        int century;
        int year;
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
    std::vector<Slot> slots_;             // our entries that the queue holds, in queue order
    std::vector<std::uint16_t> order_;    // alarmOrder as last written or collected
    std::optional<Moment> owed_from_;     // the earliest occurrence left out of the queue
    std::optional<Moment> written_at_;    // the clock's minute at the last publish that wrote
    std::optional<Moment> last_reading_;  // the clock's minute as last read
};

}  // namespace tsrdesk::book
