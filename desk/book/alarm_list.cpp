// Writing the queue from the book, and following alarmpop's changes back into it.
#include "desk/book/alarm_list.h"

#include <algorithm>
#include <stdexcept>

#include "common/alarm_list_layout.h"
#include "desk/book/occurrence.h"
#include "desk/book/popup_text.h"
#include "desk/book/text_rules.h"
#include "platform/bcd.h"

namespace tsrdesk::book {

namespace L = common::alarm_list;
using platform::FarPtr;
using platform::Flag;
using platform::Registers;
using namespace std::chrono;

namespace {

// The entries follow the room for 255 pointers; each is a stamp, the repeat byte, and a text
// of at most 36 bytes with its NUL.
constexpr std::uint16_t kFirstEntry = 0x300;
constexpr std::uint16_t kEntryBytes = 6 + kPopupTextChars + 1;
constexpr std::size_t kBlockBytes = kFirstEntry + AlarmList::kQueueLimit * kEntryBytes;
constexpr std::uint16_t kBlockParagraphs = (kBlockBytes + 15) / 16;
static_assert(L::kAlarmOrder + 2 * AlarmList::kQueueLimit <= kFirstEntry);
static_assert(kBlockBytes <= 0x10000, "the block is one segment");

}  // namespace

AlarmList::AlarmList(platform::Machine& machine, const Registers& caller, std::string_view label)
    : machine_(machine), caller_(caller) {
    if (const auto why = text_refusal(label, kMaxLabelChars, "the label"))
        throw std::invalid_argument(*why);
    const Registers allocated = call(0x21, 0x4800, kBlockParagraphs);
    if (allocated.flag(Flag::Carry))
        throw std::runtime_error("DOS has no memory for the alarm list: it needs " +
                                 std::to_string(kBlockParagraphs) + " paragraphs, " +
                                 std::to_string(allocated.bx) + " are free");
    block_ = allocated.ax;
    machine_.memory().fill(FarPtr{block_, 0}, kBlockBytes, 0);  // popupDepth 0, alarmCount 0
    machine_.memory().write_string(FarPtr{block_, L::kLabelText}, to_pc_text(label));
    const Registers system_data = call(0x61, 0x2200);
    if (system_data.ds == 0)
        throw std::runtime_error(
            "sysserv gives no SystemDataBlock (INT 61h AX=2200h returned DS=0), so alarmpop "
            "could not find the alarm list");
    machine_.segment(system_data.ds).set(L::alarmListSegment, block_);
    cancel_clock_alarm();
}

platform::SegmentView AlarmList::block() const {
    return platform::SegmentView{machine_.memory(), block_};
}

Registers AlarmList::call(std::uint8_t vector, std::uint16_t ax, std::uint16_t bx, std::uint16_t cx,
                          std::uint16_t dx) {
    Registers r = caller_;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    machine_.interrupt(vector, r);
    return r;
}

bool AlarmList::popup_active() const {
    return block().get(L::popupDepth) != 0;
}

ClockStamp AlarmList::entry_stamp(std::uint16_t offset) const {
    const auto byte = [&](std::uint16_t field) {
        return machine_.memory().read8(FarPtr{block_, static_cast<std::uint16_t>(offset + field)});
    };
    return {byte(L::kDay), byte(L::kMonth), byte(L::kYear), byte(L::kHour), byte(L::kMinute)};
}

std::vector<std::uint16_t> AlarmList::order_in_block() const {
    const platform::SegmentView b = block();
    std::vector<std::uint16_t> order(b.get(L::alarmCount));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = b.get(L::alarm_order(static_cast<int>(i)));
    return order;
}

bool AlarmList::changed_since_written() const {
    if (order_in_block() != order_) return true;
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& s) { return entry_stamp(s.offset) != s.stamp; });
}

AlarmList::ClockReading AlarmList::read_clock() {
    Registers date = call(0x1A, 0x0400);
    Registers time = call(0x1A, 0x0200);
    if (const Registers again = call(0x1A, 0x0400); again.cx != date.cx || again.dx != date.dx) {
        date = again;  // midnight came between the calls
        time = call(0x1A, 0x0200);
    }
    const ClockStamp plain{date.dl(), date.dh(), date.cl(), time.ch(), time.cl()};
    const auto now = clock_moment(date.ch(), plain);
    if (!now)
        throw std::runtime_error(
            "the real-time clock reads an impossible date or time: INT 1Ah "
            "gives century, year, month, day, hour and minute bytes " +
            describe(date.ch(), plain));
    // alarmpop's form of the clock's year, which its due test and its order compare with.
    ClockStamp stamp = plain;
    if (date.ch() != 0x19) stamp.year = static_cast<std::uint8_t>(plain.year + 0x64);
    last_reading_ = *now;
    return {*now, stamp, platform::from_bcd(date.ch()),
            int(year_month_day{floor<days>(*now)}.year())};
}

void AlarmList::cancel_clock_alarm() {
    call(0x1A, 0x0700);
}

void AlarmList::arm_clock_alarm() {
    const std::vector<std::uint16_t> order = order_in_block();
    if (order.empty()) return;
    const ClockStamp first = entry_stamp(order.front());
    call(0x1A, 0x0600, 0, Registers::word(first.hour, first.minute), 0x0000);
}

void AlarmList::remember_block() {
    order_ = order_in_block();
}

namespace {

// alarmpop drops, with the entry it shows, every other entry due by the minute of that popup,
// unshown. So the queue holds one entry for a minute, and of those due by the present one
// (they ring at once) only the first; the others wait until it has rung.
bool may_follow(Moment when, Moment last_queued, Moment now) {
    return when > now && when > last_queued;
}

// The RepeatCode an appointment is queued with: its rule when alarmpop moves it on as the
// book does (from one start to the next, each ringing at its start), else once, so that each
// of its occurrences is queued in turn.
std::uint8_t queue_code(const Appointment& a) {
    const bool followed =
        !a.all_day && a.days == 0 && a.count == 0 && !a.until && a.except.empty() && !a.remind;
    return static_cast<std::uint8_t>(followed ? a.repeat : Repeat::Once);
}

}  // namespace

AlarmList::Publish AlarmList::publish(const Book& book) {
    written_at_.reset();
    if (popup_active()) return Publish::PopupActive;
    cancel_clock_alarm();
    const ClockReading clock = read_clock();
    // Interrupts came while the BIOS worked: a popup may have changed the queue meanwhile.
    if (popup_active() || changed_since_written()) {
        arm_clock_alarm();
        return popup_active() ? Publish::PopupActive : Publish::QueueChanged;
    }
    // What is queued has not rung (what rang was collected), nor what was left out: the
    // occurrences from the earliest of them on are owed. A step of the clock forward thus
    // rings the minutes it passed over; a step back rings nothing twice, since what rang has
    // moved on in the book.
    Moment from = clock.now;
    if (!slots_.empty()) from = std::min(from, slots_.front().when);
    if (owed_from_) from = std::min(from, *owed_from_);
    owed_from_.reset();
    std::vector<Slot> slots;
    std::uint16_t offset = kFirstEntry;
    for (const Occurrence& o : owed_occurrences(book, from, clock.now, kQueueLimit)) {
        const Moment when = *o.alarm;
        std::optional<ClockStamp> stamp = to_stamp(when, clock.century);
        // alarmpop reads a year byte as the year nearest the clock's, so the year after the
        // clock's has a stamp of its own across the change of century too (2000 in 1999).
        const int year = int(year_month_day{floor<days>(when)}.year());
        if (!stamp && year == clock.year + 1) stamp = to_stamp(when, clock.century + 1);
        Moment stamped = when;
        if (!stamp && when < clock.now) {
            stamp = clock.stamp;  // of the last century: rung now, as it is due anyway
            stamped = clock.now;
        }
        if (!stamp || (!slots.empty() && !may_follow(when, slots.back().when, clock.now))) {
            owed_from_ = std::min(owed_from_.value_or(when), when);
            continue;
        }
        const Appointment& a = book.appointments()[o.index];
        slots.push_back({offset, a, *stamp, when, o.when, stamped, queue_code(a)});
        offset = static_cast<std::uint16_t>(offset + kEntryBytes);
    }
    write_queue(std::move(slots));
    arm_clock_alarm();
    written_at_ = clock.now;
    if (!slots_.empty() && !changed_since_written()) {
        const ClockReading after = read_clock();
        // The minute turned while the queue was written: the entry of the new minute is due
        // as well as the first, which the queue must not hold together. Written again.
        if (!changed_since_written() && after.now != clock.now) return publish(book);
        // The first entry's minute has come (it is owed, or of this minute, or came while the
        // alarm was being set), so the alarm waits for the same time tomorrow: ring it now.
        if (!changed_since_written() && slots_.front().stamped <= after.now) {
            Registers r = caller_;
            machine_.interrupt(0x4A, r);
        }
    }
    // It rang, or an alarm came meanwhile: what the popup did is for the next round to collect.
    if (changed_since_written()) written_at_.reset();
    return Publish::Written;
}

bool AlarmList::publish_due() {
    if (popup_active()) return false;
    return !written_at_ || read_clock().now != *written_at_;
}

void AlarmList::write_queue(std::vector<Slot> slots) {
    // Memory writes take no virtual time, so no interrupt can see the queue half written.
    platform::Memory& memory = machine_.memory();
    const platform::SegmentView b = block();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        const std::uint8_t head[] = {s.stamp.day,  s.stamp.month,  s.stamp.year,
                                     s.stamp.hour, s.stamp.minute, s.repeat};
        memory.write_bytes(FarPtr{block_, s.offset}, head);
        memory.write_string(FarPtr{block_, static_cast<std::uint16_t>(s.offset + L::kAlarmText)},
                            to_pc_text(popup_text(s.appointment, s.start, s.when)));
        b.set(L::alarm_order(static_cast<int>(i)), s.offset);
    }
    b.set(L::alarmCount, static_cast<std::uint8_t>(slots.size()));
    slots_ = std::move(slots);
    remember_block();
}

namespace {

// `a` after its occurrence that starts at `start` has rang: marked so, and Advanced when it
// rings again, Rang when its rule makes no more, Ended when the next would lie beyond the
// book's years.
QueueChange rung(const Appointment& a, Moment start) {
    Appointment marked = a;
    marked.rang = year_month_day{floor<days>(start)};
    QueueChange::Kind kind = QueueChange::Kind::Advanced;
    if (!next_ringing(marked, start))
        kind = rule_ends_at(a, start) ? QueueChange::Kind::Rang : QueueChange::Kind::Ended;
    return {kind, a, marked, start};
}

}  // namespace

std::vector<QueueChange> AlarmList::collect(Book& book) {
    std::vector<QueueChange> changes;
    const std::vector<std::uint16_t> order = order_in_block();
    std::vector<Slot> still;
    std::vector<bool> kept(slots_.size(), false);
    for (const std::uint16_t offset : order) {
        const auto found = std::find_if(slots_.begin(), slots_.end(),
                                        [&](const Slot& s) { return s.offset == offset; });
        if (found == slots_.end()) continue;  // not an entry of ours
        kept[static_cast<std::size_t>(found - slots_.begin())] = true;
        Slot slot = *found;
        const ClockStamp now = entry_stamp(offset);
        if (now != slot.stamp) {
            // alarmpop moved an entry of a repeating rule on: it rang. A stamp that names no
            // moment of the book's years (the step past 2099), or that the popup stepped on
            // from the present minute in place of the occurrence's own (an owed one of the
            // last century), is taken as the book's own next occurrence, so the occurrence
            // that rang is never queued again.
            const int year_before = int(year_month_day{floor<days>(slot.stamped)}.year());
            auto when = stamp_moment(now, year_before);
            const QueueChange change = rung(slot.appointment, slot.start);
            if (!when || *when > last_moment() || slot.stamped != slot.when)
                when = next_occurrence(slot.appointment, std::max(slot.when, slot.stamped));
            changes.push_back(change);
            slot.stamp = now;
            // It rings no more: the entry is no longer ours.
            if (change.kind != QueueChange::Kind::Advanced || !when) continue;
            slot.appointment = *change.after;
            slot.when = slot.start = slot.stamped = *when;
        }
        still.push_back(std::move(slot));
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (kept[i]) continue;
        const Slot& gone = slots_[i];
        // An entry queued to ring once leaves the queue when it has rung; one of a repeating
        // rule only when the popup of another dropped it unshown: that one is owed, and the
        // book keeps it as it is.
        if (gone.repeat == static_cast<std::uint8_t>(Repeat::Once))
            changes.push_back(rung(gone.appointment, gone.start));
        else
            owed_from_ = std::min(owed_from_.value_or(gone.when), gone.when);
    }
    slots_ = std::move(still);
    order_ = order;
    apply_changes(book, changes);
    return changes;
}

void AlarmList::owe_from(Moment from) {
    owed_from_ = std::min(owed_from_.value_or(from), from);
}

std::optional<Moment> AlarmList::owed_from() const {
    if (!last_reading_) return std::nullopt;
    const Moment now = *last_reading_;
    Moment from = now;
    if (!slots_.empty()) from = std::min(from, slots_.front().when);
    if (owed_from_) from = std::min(from, *owed_from_);
    // What rang is marked so in the book and is not owed again, whatever `from` says.
    return from;
}

std::vector<AlarmList::Queued> AlarmList::queued() const {
    std::vector<Queued> out;
    for (const Slot& s : slots_)
        out.push_back({s.appointment, s.when, s.start});
    return out;
}

}  // namespace tsrdesk::book
