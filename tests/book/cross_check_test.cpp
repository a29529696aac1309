// The book and alarmpop must agree on when an appointment rings next: the real alarmpop,
// fired by the clock alarm on a headless machine, moves on entries of every rule across the
// ends of months and years, and the book's own computation must give the same moment.
#include <gtest/gtest.h>

#include <filesystem>

#include "desk/book/alarm_list.h"
#include "desk/book/book_sync.h"
#include "desk/book/occurrence.h"
#include "desk_machine.h"

namespace tsrdesk::book {
namespace {

using namespace testing;
using R = Repeat;

struct Case {
    Repeat rule;
    int year;
    unsigned month, day;
};

// Lets alarmpop ring `c` at 10:00 on its date and move it on; returns what differs between
// its view and the book's, or nothing.
std::string disagreement(const Case& c) {
    const Appointment a = appointment(c.year, c.month, c.day, 10, 0, c.rule, "cross-check");
    const Moment rings = a.start();
    DeskMachine d(rings - minutes{1}, 50);
    AlarmList alarms(d.machine, d.caller, "check ");
    Book book;
    book.add(a);
    if (alarms.publish(book) != AlarmList::Publish::Written || alarms.queued().size() != 1 ||
        alarms.queued()[0].when != rings)
        return "the book did not queue it for " + shown(rings);
    d.esc_after(seconds(30));
    d.machine.idle(seconds(40));
    const auto want = next_occurrence(a, rings);
    const auto changes = alarms.collect(book);
    if (changes.size() != 1 || changes[0].kind != QueueChange::Kind::Advanced ||
        alarms.queued().size() != 1)
        return "alarmpop's entry cannot be read back (" + std::to_string(changes.size()) +
               " changes); the book expects " + shown(want);
    const Moment got = alarms.queued()[0].when;
    if (!want || got != *want)
        return "alarmpop moved it to " + shown(got) + ", the book expects " + shown(want);
    const auto next = next_ringing(*changes[0].after, rings);
    if (!next || next->start != *want)
        return "the book, marked as rung, rings next at " +
               shown(next ? std::optional<Moment>(next->start) : std::nullopt) + ", not at " +
               shown(want);
    return {};
}

void check_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string why = disagreement(c);
        EXPECT_TRUE(why.empty()) << repeat_name(c.rule) << " from "
                                 << format_date(ymd(c.year, c.month, c.day)) << ": " << why;
    }
}

TEST(CrossCheck, TheNineteenHundreds) {
    check_all({
        {R::Daily, 1993, 1, 31},         {R::Daily, 1993, 2, 28},
        {R::Daily, 1992, 2, 28},         {R::Daily, 1992, 2, 29},
        {R::Daily, 1993, 12, 31},        {R::ExceptFriSat, 1993, 5, 9},
        {R::ExceptFriSat, 1993, 5, 10},  {R::ExceptFriSat, 1993, 5, 11},
        {R::ExceptFriSat, 1993, 5, 12},  {R::ExceptFriSat, 1993, 5, 13},
        {R::ExceptFriSat, 1993, 12, 30}, {R::Weekly, 1993, 1, 29},
        {R::Weekly, 1992, 2, 23},        {R::Weekly, 1993, 2, 23},
        {R::Weekly, 1993, 12, 28},       {R::Monthly, 1993, 1, 31},
        {R::Monthly, 1992, 1, 31},       {R::Monthly, 1993, 3, 31},
        {R::Monthly, 1993, 12, 31},      {R::Monthly, 1992, 2, 29},
        {R::Yearly, 1992, 2, 29},        {R::Yearly, 1993, 12, 31},
        {R::Yearly, 1989, 6, 1},
    });
}

TEST(CrossCheck, TheCenturyChangeAndTheTwoThousands) {
    check_all({
        {R::Daily, 1999, 12, 31},        {R::ExceptFriSat, 1999, 12, 30},
        {R::Weekly, 1999, 12, 28},       {R::Monthly, 1999, 12, 15},
        {R::Yearly, 1999, 6, 1},         {R::Daily, 2026, 12, 31},
        {R::Daily, 2026, 2, 28},         {R::Daily, 2028, 2, 28},
        {R::Daily, 2000, 2, 28},         {R::ExceptFriSat, 2026, 12, 20},
        {R::ExceptFriSat, 2026, 12, 21}, {R::ExceptFriSat, 2026, 12, 22},
        {R::ExceptFriSat, 2026, 12, 23}, {R::ExceptFriSat, 2026, 12, 24},
        {R::ExceptFriSat, 2026, 12, 31}, {R::Weekly, 2026, 12, 28},
        {R::Weekly, 2028, 2, 23},        {R::Weekly, 2000, 2, 23},
        {R::Monthly, 2026, 1, 31},       {R::Monthly, 2028, 1, 31},
        {R::Monthly, 2026, 12, 31},      {R::Monthly, 2000, 1, 31},
        {R::Yearly, 2028, 2, 29},        {R::Yearly, 2024, 2, 29},
        {R::Yearly, 2026, 12, 31},       {R::Yearly, 2009, 3, 1},
    });
}

// The popup's title for a ringing at `m`: "yy/mm/dd hh:mm ".
std::string title_of(Moment m) {
    const std::string t = shown(m);  // "2028-02-29 11:00"
    return t.substr(2, 2) + "/" + t.substr(5, 2) + "/" + t.substr(8, 2) + " " + t.substr(11) + " ";
}

// The desk's life from `start` to `end`: before each ringing the clock is set to 10 seconds
// before it (idling through the days between would only show alarmpop finding nothing due)
// and the desk's periodic round runs; after each popup (Esc 20 s after it came) the book is
// synchronized with its file. Each ringing must come at the minute the book predicted, show the
// appointment the book expected, and the book must move that appointment on as the popup did.
void ring_through(const std::string& name, Moment start, Moment end,
                  const std::vector<Appointment>& appointments) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "cross_check_test" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    BookFile file(dir / "appointments");
    for (const Appointment& a : appointments)
        file.add(a);
    DeskMachine d(start);
    AlarmList alarms(d.machine, d.caller, "tsrdesk ");
    Book book = file.load();
    synchronize(alarms, file, book);
    int rings = 0;
    for (Moment now = start;;) {
        const auto coming = coming_occurrences(book, now, 1);
        if (coming.empty() || coming[0].when > end) break;
        const Moment when = coming[0].when;
        const Appointment ringing = book.appointments()[coming[0].index];
        d.machine.rtc().set_time(DeskMachine::clock_at(when - minutes(1), 50));
        synchronize(alarms, file, book);  // as the desk does every few seconds
        std::string title, line;
        d.machine.schedule(d.machine.now() + platform::to_pit_clocks(seconds(15)), [&] {
            title = d.machine.screen().row_text(2);
            line = d.machine.screen().row_text(3);
        });
        d.esc_after(seconds(30));
        d.machine.idle(seconds(40));
        now = when + minutes(1);
        ASSERT_NE(title.find(title_of(when) + "tsrdesk 01"), std::string::npos)
            << "expected " << shown(when) << " " << ringing.text << ", the screen shows " << title;
        ASSERT_NE(line.find(ringing.text), std::string::npos) << line;
        const SyncResult result = synchronize(alarms, file, book);
        ASSERT_EQ(result.changes.size(), 1u) << shown(when);
        ASSERT_EQ(result.changes[0].before, ringing);
        const auto next = next_ringing(*result.changes[0].after, when);
        ASSERT_EQ(shown(next ? std::optional<Moment>(next->start) : std::nullopt),
                  shown(next_occurrence(ringing, when)));
        ++rings;
    }
    EXPECT_GT(rings, 10);
    EXPECT_EQ(BookFile(dir / "appointments").load(), book);
}

TEST(CrossCheck, FifteenMonthsOfRingingsFollowTheBook) {
    ring_through("months", moment(2027, 12, 20, 9, 0), moment(2029, 3, 5, 0, 0),
                 {appointment(2027, 12, 31, 10, 0, R::Monthly, "Rent"),
                  appointment(2028, 2, 29, 11, 0, R::Yearly, "Leap day")});
}

TEST(CrossCheck, RingingsAcrossTheCenturyChange) {
    ring_through("century", moment(1999, 12, 20, 9, 0), moment(2000, 1, 31, 12, 0),
                 {appointment(1999, 12, 30, 10, 0, R::Daily, "Daily"),
                  appointment(1999, 12, 27, 11, 0, R::Weekly, "Weekly"),
                  appointment(1999, 11, 30, 12, 0, R::Monthly, "Monthly")});
}

TEST(CrossCheck, WorkdaysDaysAndWeeksAcrossTheYearEnd) {
    ring_through("days", moment(2026, 12, 20, 6, 0), moment(2027, 1, 12, 0, 0),
                 {appointment(2026, 12, 21, 7, 30, R::ExceptFriSat, "Work"),
                  appointment(2026, 12, 29, 21, 0, R::Daily, "Pills"),
                  appointment(2026, 12, 23, 12, 0, R::Weekly, "Choir")});
}

}  // namespace
}  // namespace tsrdesk::book
