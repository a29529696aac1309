// The book and alarmpop must agree on when an appointment rings next: the real alarmpop,
// fired by the clock alarm on a headless machine, moves on entries of every rule across the
// ends of months and years, and the book's own computation must give the same moment.
#include <gtest/gtest.h>

#include "desk/book/alarm_list.h"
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
    if (changes.size() != 1 || changes[0].kind != QueueChange::Kind::Advanced)
        return "alarmpop's entry cannot be read back (" + std::to_string(changes.size()) +
               " changes); the book expects " + shown(want);
    const Moment got = changes[0].after->start();
    if (!want || got != *want)
        return "alarmpop moved it to " + shown(got) + ", the book expects " + shown(want);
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

}  // namespace
}  // namespace tsrdesk::book
