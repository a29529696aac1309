// The application's side of the AlarmListBlock on a machine with the real resident programs:
// what the queue holds, the clock alarm, refusals while a popup shows, and the book following
// what alarmpop did.
#include <gtest/gtest.h>

#include "common/alarm_list_layout.h"
#include "desk/book/alarm_list.h"
#include "desk/book/book.h"
#include "desk/book/clock_stamp.h"
#include "desk/book/fields.h"
#include "desk_machine.h"

namespace tsrdesk::book {
namespace {

using namespace testing;
using platform::FarPtr;
using platform::Flag;
using platform::Machine;
using platform::Registers;
namespace L = common::alarm_list;

struct QueueView {
    Machine& m;
    std::uint16_t block;

    [[nodiscard]] int count() const { return m.segment(block).get(L::alarmCount); }
    [[nodiscard]] std::uint16_t entry(int i) const {
        return m.segment(block).get(L::alarm_order(i));
    }
    [[nodiscard]] std::vector<std::uint8_t> head(int i) const {
        return m.memory().read_bytes(FarPtr{block, entry(i)}, 6);
    }
    [[nodiscard]] ClockStamp stamp(int i) const {
        const auto h = head(i);
        return {h[0], h[1], h[2], h[3], h[4]};
    }
    [[nodiscard]] std::string text(int i) const {
        return m.memory().read_string(FarPtr{block, static_cast<std::uint16_t>(entry(i) + 6)});
    }
    [[nodiscard]] std::vector<std::uint8_t> bytes() const {
        return m.memory().read_bytes(FarPtr{block, 0}, 0x3000);
    }
};

std::uint16_t system_data(Machine& m) {
    Registers r = m.caller_registers();
    r.ax = 0x2200;
    m.interrupt(0x61, r);
    return r.ds;
}

TEST(AlarmList, CreationHooksTheBlockIntoTheSystemDataBlock) {
    DeskMachine d(moment(2026, 12, 24, 9, 0));
    const AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    EXPECT_EQ(d.machine.segment(system_data(d.machine)).get(L::alarmListSegment), alarms.segment());
    const QueueView q{d.machine, alarms.segment()};
    EXPECT_EQ(d.machine.memory().read_string(FarPtr{alarms.segment(), L::kLabelText}), "tsrdesk ");
    EXPECT_EQ(d.machine.segment(alarms.segment()).get(L::popupDepth), 0);
    EXPECT_EQ(q.count(), 0);
    EXPECT_FALSE(d.alarm_set());

    EXPECT_THROW(AlarmList(d.machine, d.caller, "a label longer than nineteen"),
                 std::invalid_argument);
}

TEST(AlarmList, QueueHoldsTheEarliestComingOccurrencesInOrder) {
    DeskMachine d(moment(2026, 12, 24, 9, 0));
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    // 300 once appointments from tomorrow on, added latest first.
    for (int i = 299; i >= 0; --i)
        book.add({ymd(2026, 12, 25), {i / 60, i % 60}, Repeat::Once, "n" + std::to_string(i)});
    book.add(appointment(2026, 12, 23, 10, 0, Repeat::Once, "passed"));
    book.add(appointment(2026, 12, 3, 10, 0, Repeat::Weekly, "Café ½"));
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);

    const QueueView q{d.machine, alarms.segment()};
    ASSERT_EQ(q.count(), 255);
    // The weekly one, three weeks behind, rings next at 10:00 today.
    EXPECT_EQ(q.head(0), (std::vector<std::uint8_t>{0x24, 0x12, 0x8A, 0x10, 0x00, 3}));
    EXPECT_EQ(q.text(0), "Caf\x82 \xAB");
    EXPECT_EQ(q.text(1), "n0");
    EXPECT_EQ(q.text(254), "n253");
    for (int i = 1; i < 255; ++i)
        EXPECT_LT(stamp_moment(q.stamp(i - 1), 2026), stamp_moment(q.stamp(i), 2026))
            << "position " << i;
    EXPECT_TRUE(d.alarm_set());
    EXPECT_EQ(d.alarm_time(), 0x1000);
    ASSERT_EQ(alarms.queued().size(), 255u);
    EXPECT_EQ(alarms.queued()[0].when, moment(2026, 12, 24, 10, 0));

    ASSERT_EQ(alarms.publish(Book{}), AlarmList::Publish::Written);
    EXPECT_EQ(q.count(), 0);
    EXPECT_FALSE(d.alarm_set()) << "an empty queue leaves the clock alarm reset";
}

// alarmpop reads a year byte as the year nearest the clock's: 64h is 2000 while the clock says
// 1999, and 1964 would be further; a later year of the next century waits for it.
TEST(AlarmList, YearBytesFollowTheClocksCenturyAndTheNextYearCrossesIt) {
    DeskMachine nineties(moment(1999, 12, 31, 9, 0));
    AlarmList alarms(nineties.machine, nineties.caller, "tsrdesk ");
    Book book;
    book.add(appointment(2000, 1, 1, 8, 0, Repeat::Once, "new century"));
    book.add(appointment(1999, 12, 31, 23, 59, Repeat::Once, "last minute"));
    book.add(appointment(2001, 1, 1, 8, 0, Repeat::Once, "a year on"));
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    const QueueView q{nineties.machine, alarms.segment()};
    ASSERT_EQ(q.count(), 2) << "2001 would be year byte 65h, which alarmpop takes for 1965";
    EXPECT_EQ(q.head(0), (std::vector<std::uint8_t>{0x31, 0x12, 0x99, 0x23, 0x59, 0}));
    EXPECT_EQ(q.head(1), (std::vector<std::uint8_t>{0x01, 0x01, 0x64, 0x08, 0x00, 0}));

    DeskMachine later(moment(2000, 1, 1, 7, 0));
    AlarmList alarms2(later.machine, later.caller, "tsrdesk ");
    ASSERT_EQ(alarms2.publish(book), AlarmList::Publish::Written);
    const QueueView q2{later.machine, alarms2.segment()};
    ASSERT_EQ(q2.count(), 2);
    EXPECT_EQ(q2.head(0), (std::vector<std::uint8_t>{0x01, 0x01, 0x64, 0x08, 0x00, 0}));
    EXPECT_EQ(q2.head(1), (std::vector<std::uint8_t>{0x01, 0x01, 0x65, 0x08, 0x00, 0}));
}

TEST(AlarmList, NothingIsTouchedWhileAPopupShows) {
    DeskMachine d(moment(2026, 12, 24, 9, 0));
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    book.add(appointment(2026, 12, 24, 11, 0, Repeat::Daily));
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    const QueueView q{d.machine, alarms.segment()};
    d.machine.segment(alarms.segment()).set(L::popupDepth, std::uint8_t{1});
    const auto before = q.bytes();
    book.add(appointment(2026, 12, 24, 10, 0, Repeat::Once));
    EXPECT_EQ(alarms.publish(book), AlarmList::Publish::PopupActive);
    EXPECT_EQ(q.bytes(), before);
    EXPECT_TRUE(d.alarm_set());
    EXPECT_EQ(d.alarm_time(), 0x1100);
}

// alarmpop drops, with the entry it shows, every other entry due by that minute: the queue
// holds one of them at a time, and each publish after a ringing brings the next.
TEST(AlarmList, AppointmentsOfOneMinuteRingOneAfterTheOther) {
    DeskMachine d(moment(2026, 12, 24, 9, 59), 50);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    const Appointment alpha = appointment(2026, 12, 24, 10, 0, Repeat::Once, "Alpha");
    const Appointment bravo = appointment(2026, 12, 24, 10, 0, Repeat::Once, "Bravo");
    const Appointment charlie = appointment(2026, 12, 24, 10, 0, Repeat::Daily, "Charlie");
    const Appointment later = appointment(2026, 12, 24, 10, 5, Repeat::Once, "Later");
    for (const auto& a : {alpha, bravo, charlie, later})
        book.add(a);
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    const QueueView q{d.machine, alarms.segment()};
    ASSERT_EQ(q.count(), 2) << "Bravo and Charlie wait for Alpha";
    EXPECT_EQ(q.text(0), "Alpha");
    EXPECT_EQ(q.text(1), "Later");
    EXPECT_TRUE(alarms.collect(book).empty()) << "nothing happened yet";

    d.esc_after(seconds(30));
    d.machine.idle(seconds(40));
    const year_month_day today = ymd(2026, 12, 24);
    const std::vector<std::vector<QueueChange>> expected{
        {{QueueChange::Kind::Rang, alpha, rang_on(alpha, today), alpha.start()}},
        {{QueueChange::Kind::Rang, bravo, rang_on(bravo, today), bravo.start()}},
        {{QueueChange::Kind::Advanced, charlie, rang_on(charlie, today), charlie.start()}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(alarms.collect(book), expected[i]) << "ringing " << i;
        // The next one of 10:00 is owed: it is queued first and rings within the publish.
        d.esc_after(seconds(15));
        const std::size_t silent = d.tones();
        ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
        EXPECT_EQ(d.tones() > silent, i + 1 < expected.size()) << "after ringing " << i;
    }
    // The once ones stay as past, the daily one rings again tomorrow.
    EXPECT_EQ(book.appointments(),
              (std::vector<Appointment>{rang_on(alpha, today), rang_on(bravo, today),
                                        rang_on(charlie, today), later}));
    ASSERT_EQ(q.count(), 2);
    EXPECT_EQ(q.text(0), "Later");
    EXPECT_EQ(d.alarm_time(), 0x1005);
}

// The next occurrence would fall in 2100: the appointment stays on the day it rang last, never
// dropped without a word, and rings no more, neither again in its minute nor after midnight.
TEST(AlarmList, ARepeatingAppointmentStaysInTheBookAfterItsLastRingingIn2099) {
    struct Case {
        Appointment last;
        year_month_day rings_on;
    };
    const Case cases[] = {
        {appointment(2099, 6, 1, 10, 0, Repeat::Yearly, "Last"), year{2099} / 6 / 1},
        {appointment(2099, 12, 31, 23, 59, Repeat::Daily, "Tea"), year{2099} / 12 / 31},
        // Its date in the book lies before the occurrence that rang, which it marks.
        {appointment(2099, 12, 1, 23, 59, Repeat::Daily, "Tea"), year{2099} / 12 / 31},
    };
    for (const auto& [last, rings_on] : cases) {
        SCOPED_TRACE(last.text + " " + format_date(last.date));
        const Moment minute_before =
            Moment{local_days{rings_on}} + hours{last.time.hour} + minutes{last.time.minute - 1};
        DeskMachine d(minute_before, 50);
        AlarmList alarms(d.machine, d.caller, "tsrdesk ");
        Book book;
        book.add(last);
        ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
        d.esc_after(seconds(30));
        d.machine.idle(seconds(40));  // rung and closed, within its minute
        const auto changes = alarms.collect(book);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].kind, QueueChange::Kind::Ended);
        const Appointment stays = rang_on(last, rings_on);
        EXPECT_EQ(changes[0].after, stays);
        EXPECT_EQ(book.appointments(), std::vector<Appointment>{stays});
        EXPECT_NE(ended_notice(changes[0]).find("rang on " + format_date(rings_on)),
                  std::string::npos)
            << ended_notice(changes[0]);
        const QueueView q{d.machine, alarms.segment()};
        ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
        EXPECT_EQ(q.count(), 0) << "it rings no more in its minute";
        d.machine.idle(seconds(60));
        ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
        EXPECT_EQ(q.count(), 0) << "nor after it";
        EXPECT_TRUE(alarms.collect(book).empty());
        EXPECT_EQ(book.appointments(), std::vector<Appointment>{stays});
    }
}

TEST(AlarmList, APersonsEditWinsOverWhatThePopupDid) {
    DeskMachine d(moment(2026, 12, 24, 9, 59), 50);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    const Appointment tea = appointment(2026, 12, 24, 10, 0, Repeat::Daily, "Tea");
    book.add(tea);
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    d.esc_after(seconds(30));
    d.machine.idle(seconds(40));
    const Appointment coffee = appointment(2026, 12, 24, 10, 0, Repeat::Daily, "Coffee");
    book.replace(tea, coffee);
    ASSERT_EQ(alarms.collect(book).size(), 1u);
    EXPECT_EQ(book.appointments(), std::vector<Appointment>{coffee});
}

// Hooks INT 1Ah so that, before the BIOS does function `ah`, time passes with interrupts on.
void delay_clock_function(DeskMachine& d, std::uint8_t ah, seconds delay, bool& armed) {
    const platform::FarPtr bios = d.machine.vector(0x1A);
    d.machine.set_vector(0x1A, d.machine.add_host_routine([=, &armed](Machine& m, Registers& r) {
        if (armed && r.ah() == ah) {
            armed = false;
            r.set_flag(Flag::Interrupt, true);
            m.elapse(delay);
        }
        m.chain(bios, r);
    }));
}

TEST(AlarmList, AnAlarmDuringPublishingIsCollectedFirst) {
    DeskMachine d(moment(2026, 12, 24, 9, 59), 50);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    book.add(appointment(2026, 12, 24, 10, 0, Repeat::Once, "Dentist"));
    book.add(appointment(2026, 12, 24, 11, 0, Repeat::Daily, "Tea"));
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    bool armed = true;
    delay_clock_function(d, 0x07, seconds(40), armed);  // the alarm fires inside the reset
    d.esc_after(seconds(30));
    book.add(appointment(2026, 12, 24, 12, 0, Repeat::Once, "Lunch"));
    const QueueView q{d.machine, alarms.segment()};
    EXPECT_EQ(alarms.publish(book), AlarmList::Publish::QueueChanged);
    ASSERT_EQ(q.count(), 1) << "alarmpop's queue is left as it is";
    EXPECT_TRUE(d.alarm_set()) << "the alarm is set again for alarmpop's first entry";
    EXPECT_EQ(d.alarm_time(), 0x1100);
    const auto changes = alarms.collect(book);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, QueueChange::Kind::Rang);
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    ASSERT_EQ(q.count(), 2);
    EXPECT_EQ(q.text(0), "Tea");
    EXPECT_EQ(q.text(1), "Lunch");
    EXPECT_EQ(d.alarm_time(), 0x1100);
}

TEST(AlarmList, AnAppointmentOfThePresentMinuteRingsAtOnce) {
    DeskMachine d(moment(2026, 12, 24, 10, 0), 20);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    book.add(appointment(2026, 12, 24, 10, 0, Repeat::Weekly, "Now"));
    book.add(appointment(2026, 12, 24, 9, 59, Repeat::Once, "A minute ago"));
    d.esc_after(seconds(20));
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    const auto changes = alarms.collect(book);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(*changes[0].after,
              rang_on(appointment(2026, 12, 24, 10, 0, Repeat::Weekly, "Now"), ymd(2026, 12, 24)));
    EXPECT_EQ(book.size(), 2u) << "a passed once appointment stays in the book, unqueued";
}

TEST(AlarmList, AMinuteThatComesWhileTheAlarmIsSetStillRings) {
    DeskMachine d(moment(2026, 12, 24, 9, 59), 55);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    book.add(appointment(2026, 12, 24, 10, 0, Repeat::Once, "Dentist"));
    bool armed = true;
    delay_clock_function(d, 0x06, seconds(10), armed);  // 10:00:00 passes before it is set
    d.esc_after(seconds(35));
    const std::size_t silent = d.tones();
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    EXPECT_GT(d.tones(), silent) << "it rang at once";
    const auto changes = alarms.collect(book);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, QueueChange::Kind::Rang);
    EXPECT_EQ(book.appointments(),
              std::vector<Appointment>{rang_on(
                  appointment(2026, 12, 24, 10, 0, Repeat::Once, "Dentist"), ymd(2026, 12, 24))})
        << "it stays in the book as past";
}

Appointment line(const std::string& text) {
    const auto a = parse_appointment(text);
    EXPECT_TRUE(a) << a.why();
    return *a;
}

// A reminder rings its minutes ahead, the popup's line saying when the appointment starts; each
// of its occurrences is queued to ring once, and each that rang is marked in the book. An
// all-day appointment rings only with a reminder; a text longer than the popup's line is cut.
TEST(AlarmList, RemindersRingAheadSayingWhenTheAppointmentStarts) {
    DeskMachine d(moment(2026, 12, 24, 9, 19), 30);  // a Thursday
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    const Appointment meeting = line("2026-12-22 09:30 weekly;days=tu,th;remind=10m Team meeting");
    book.add(meeting);
    book.add(line("2026-12-24 all-day yearly Birthday of Ann"));
    book.add(line("2026-12-25 all-day yearly;remind=3h Christmas"));
    book.add(
        line("2026-12-24 12:00 once A text far longer than the popup's line, whole in the "
             "form"));
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    const QueueView q{d.machine, alarms.segment()};
    ASSERT_EQ(q.count(), 3) << "the birthday has no alarm";
    EXPECT_EQ(q.head(0), (std::vector<std::uint8_t>{0x24, 0x12, 0x8A, 0x09, 0x20, 0}));
    EXPECT_EQ(q.text(0), "09:30 Team meeting");
    EXPECT_EQ(q.text(1), "A text far longer than the popup'...");
    EXPECT_EQ(q.head(2), (std::vector<std::uint8_t>{0x24, 0x12, 0x8A, 0x21, 0x00, 0}));
    EXPECT_EQ(q.text(2), "12/25 Christmas") << "the evening before its day";

    d.esc_after(seconds(50));
    d.machine.idle(seconds(60));  // 09:20 rings
    const auto changes = alarms.collect(book);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, QueueChange::Kind::Advanced);
    EXPECT_EQ(changes[0].after, rang_on(meeting, ymd(2026, 12, 24)));
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    ASSERT_EQ(q.count(), 3);
    EXPECT_EQ(q.text(0), "A text far longer than the popup'...");
    EXPECT_EQ(q.head(2), (std::vector<std::uint8_t>{0x29, 0x12, 0x8A, 0x09, 0x20, 0}))
        << "the meeting rings next on Tuesday";
}

// A rule that has made its last occurrence stays in the book as past, as a once appointment does.
TEST(AlarmList, TheLastOccurrenceOfACountRingsAndStaysAsPast) {
    DeskMachine d(moment(2026, 12, 24, 9, 59), 30);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book;
    const Appointment course = line("2026-12-17 10:00 weekly;count=2 Course");
    book.add(course);
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    d.esc_after(seconds(50));
    d.machine.idle(seconds(60));
    const auto changes = alarms.collect(book);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, QueueChange::Kind::Rang);
    EXPECT_EQ(book.appointments(), std::vector<Appointment>{rang_on(course, ymd(2026, 12, 24))});
    ASSERT_EQ(alarms.publish(book), AlarmList::Publish::Written);
    const QueueView queue{d.machine, alarms.segment()};
    EXPECT_EQ(queue.count(), 0);
}

}  // namespace
}  // namespace tsrdesk::book
