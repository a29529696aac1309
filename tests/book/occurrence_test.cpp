// Next occurrences by rule: month ends, leap years, the weekdays of rule 2, long pasts, and
// the end of the book's years; and the fast paths against a walk of every period.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "desk/book/fields.h"

#include "desk/book/book.h"
#include "desk/book/occurrence.h"
#include "desk_machine.h"

namespace tsrdesk::book {
namespace {

using namespace testing;

TEST(Occurrence, NextAfterAMoment) {
    struct Case {
        const char* name;
        Appointment a;
        Moment after;
        std::optional<Moment> want;
    };
    const auto at = [](int y, unsigned m, unsigned d, int h = 10, int min = 0) {
        return moment(y, m, d, h, min);
    };
    const auto a = [](int y, unsigned m, unsigned d, Repeat r, int h = 10) {
        return appointment(y, m, d, h, 0, r);
    };
    using R = Repeat;
    const Case cases[] = {
        {"once ahead", a(2026, 12, 30, R::Once), at(2026, 12, 24), at(2026, 12, 30)},
        {"once this minute", a(2026, 12, 24, R::Once), at(2026, 12, 24), std::nullopt},
        {"once passed", a(2026, 12, 23, R::Once), at(2026, 12, 24), std::nullopt},
        {"daily not begun", a(2026, 12, 30, R::Daily), at(2026, 12, 24), at(2026, 12, 30)},
        {"daily later today", a(2026, 12, 1, R::Daily), at(2026, 12, 24, 9, 59), at(2026, 12, 24)},
        {"daily at its minute", a(2026, 12, 1, R::Daily), at(2026, 12, 24), at(2026, 12, 25)},
        {"daily at year end", a(2026, 12, 1, R::Daily), at(2026, 12, 31), at(2027, 1, 1)},
        {"daily into 29 Feb", a(1992, 1, 1, R::Daily), at(1992, 2, 28, 11), at(1992, 2, 29)},
        {"daily past 2099", a(2099, 12, 1, R::Daily), at(2099, 12, 31), std::nullopt},
        {"rule 2 Monday", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 21), at(2026, 12, 22)},
        {"rule 2 Tuesday", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 22), at(2026, 12, 23)},
        {"rule 2 Wednesday", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 23), at(2026, 12, 24)},
        {"rule 2 Thursday", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 24), at(2026, 12, 27)},
        {"rule 2 Friday", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 25), at(2026, 12, 27)},
        {"rule 2 Saturday", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 26), at(2026, 12, 27)},
        {"rule 2 Sunday", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 27), at(2026, 12, 28)},
        {"rule 2 Thu 13 May 1993", a(1993, 5, 1, R::ExceptFriSat), at(1993, 5, 13),
         at(1993, 5, 16)},
        {"rule 2 Thu 31 Dec 2026", a(2026, 12, 1, R::ExceptFriSat), at(2026, 12, 31),
         at(2027, 1, 3)},
        {"rule 2 begins on a Friday", a(2026, 12, 25, R::ExceptFriSat), at(2026, 12, 24),
         at(2026, 12, 27)},
        {"weekly 29 Jan 1993", a(1993, 1, 29, R::Weekly), at(1993, 1, 29), at(1993, 2, 5)},
        {"weekly 23 Feb 1992", a(1992, 2, 23, R::Weekly), at(1992, 2, 23), at(1992, 3, 1)},
        {"weekly 28 Dec 1993", a(1993, 12, 28, R::Weekly), at(1993, 12, 28), at(1994, 1, 4)},
        {"weekly from 1980", a(1980, 1, 1, R::Weekly), at(2026, 12, 24), at(2026, 12, 29)},
        {"monthly 31 Jan 1993", a(1993, 1, 31, R::Monthly), at(1993, 1, 31), at(1993, 2, 28)},
        {"monthly stays lowered", a(1993, 1, 31, R::Monthly), at(1993, 2, 28), at(1993, 3, 28)},
        {"monthly 31 Jan 1992", a(1992, 1, 31, R::Monthly), at(1992, 1, 31), at(1992, 2, 29)},
        {"monthly 31 Dec 1993", a(1993, 12, 31, R::Monthly), at(1993, 12, 31), at(1994, 1, 31)},
        {"monthly 31 Jan 2028", a(2028, 1, 31, R::Monthly), at(2028, 1, 31), at(2028, 2, 29)},
        {"monthly 31st from 1980", a(1980, 1, 31, R::Monthly), at(2026, 12, 24), at(2026, 12, 28)},
        {"monthly 15th from 1980", a(1980, 1, 15, R::Monthly), at(2026, 12, 24), at(2027, 1, 15)},
        {"yearly 29 Feb 1992", a(1992, 2, 29, R::Yearly), at(1992, 2, 29), at(1993, 2, 28)},
        {"yearly stays 28 Feb", a(1992, 2, 29, R::Yearly), at(1996, 3, 1), at(1997, 2, 28)},
        {"yearly 29 Feb 2028", a(2028, 2, 29, R::Yearly), at(2028, 2, 29), at(2029, 2, 28)},
        {"yearly 1999 to 2000", a(1999, 6, 1, R::Yearly), at(1999, 6, 1), at(2000, 6, 1)},
        {"yearly from 1980", a(1980, 6, 1, R::Yearly), at(2026, 12, 24), at(2027, 6, 1)},
        {"yearly past 2099", a(2099, 6, 1, R::Yearly), at(2099, 6, 1), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(next_occurrence(c.a, c.after)), shown(c.want)) << c.name;
}

// Every occurrence from the first one on, one period at a time.
std::optional<Moment> walk(const Appointment& a, Moment after) {
    const auto skip = [](local_days d) {
        const weekday w{d};
        return w == Friday ? d + days{2} : w == Saturday ? d + days{1} : d;
    };
    Appointment o = a;
    if (a.repeat == Repeat::ExceptFriSat) o.date = year_month_day{skip(local_days{a.date})};
    while (o.start() <= after && o.start() <= last_moment()) {
        if (a.repeat == Repeat::Once) return std::nullopt;
        if (a.repeat == Repeat::Daily)
            o.date = year_month_day{local_days{o.date} + days{1}};
        else if (a.repeat == Repeat::ExceptFriSat)
            o.date = year_month_day{skip(local_days{o.date} + days{1})};
        else
            o.date = step_date(o.date, a.repeat);
    }
    if (o.start() > last_moment()) return std::nullopt;
    return o.start();
}

TEST(Occurrence, AgreesWithAWalkOfEveryPeriod) {
    std::mt19937 random(20261224);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
    for (int i = 0; i < 2000; ++i) {
        const year_month_day start{local_days{ymd(1980, 1, 1)} + days{pick(0, 43800)}};
        const Appointment a{
            start, {pick(0, 23), pick(0, 59)}, static_cast<Repeat>(pick(0, 5)), "x"};
        const Moment after =
            Moment{local_days{ymd(1980, 1, 1)}} + minutes{pick(0, 120 * 366 * 24 * 60)};
        ASSERT_EQ(shown(next_occurrence(a, after)), shown(walk(a, after)))
            << ::testing::PrintToString(a) << " after " << shown(after);
    }
}

TEST(Occurrence, DetailsOfTheRule) {
    struct Case {
        const char* line;
        Moment after;
        std::optional<Moment> want;
    };
    // 2026-12-21 is a Monday.
    const auto at = [](unsigned m, unsigned d, int h = 9, int min = 30, int y = 2026) {
        return moment(y, m, d, h, min);
    };
    const Case cases[] = {
        {"2026-12-22 09:30 weekly;days=tu,th x", at(12, 22), at(12, 24)},
        {"2026-12-22 09:30 weekly;days=tu,th x", at(12, 24), at(12, 29)},
        {"2026-12-21 09:30 weekly;days=we x", at(12, 1), at(12, 23)},
        {"2026-12-24 09:30 daily;count=3 x", at(12, 25), at(12, 26)},
        {"2026-12-24 09:30 daily;count=3 x", at(12, 26), std::nullopt},
        {"2026-12-22 09:30 weekly;days=tu,th;count=3 x", at(12, 24), at(12, 29)},
        {"2026-12-22 09:30 weekly;days=tu,th;count=3 x", at(12, 29), std::nullopt},
        {"2026-12-22 09:30 weekly;until=2027-01-05 x", at(12, 29), at(1, 5, 9, 30, 2027)},
        {"2026-12-22 09:30 weekly;until=2027-01-05 x", at(1, 5, 9, 30, 2027), std::nullopt},
        {"2026-12-24 09:30 daily;except=2026-12-25 x", at(12, 24), at(12, 26)},
        // Left-out days count towards the count, as in calendars.
        {"2026-12-24 09:30 daily;count=3;except=2026-12-25 x", at(12, 24), at(12, 26)},
        {"2026-12-24 09:30 daily;count=3;except=2026-12-25 x", at(12, 26), std::nullopt},
        {"2026-12-24 09:30 daily;count=2;except=2026-12-25 x", at(12, 24), std::nullopt},
        {"2026-12-24 all-day yearly x", at(12, 24, 0, 0), at(12, 24, 0, 0, 2027)},
        {"2027-01-31 09:30 monthly;count=3 x", at(2, 28, 9, 30, 2027), at(3, 28, 9, 30, 2027)},
        {"2027-01-31 09:30 monthly;count=3 x", at(3, 28, 9, 30, 2027), std::nullopt},
        {"2026-12-24 09:30 except-fri-sat;count=4 x", at(12, 28), at(12, 29)},
        {"2026-12-24 09:30 except-fri-sat;count=4 x", at(12, 29), std::nullopt},
        {"2099-12-30 09:30 weekly;days=mo,tu,we,th,fr,sa,su x", at(12, 31, 9, 30, 2099),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto a = parse_appointment(c.line);
        ASSERT_TRUE(a) << a.why();
        EXPECT_EQ(shown(next_occurrence(*a, c.after)), shown(c.want))
            << c.line << " after " << shown(c.after);
    }
}

// The occurrences of a rule with details, one after another, up to the first after `after`:
// the rule's own day by day or period by period, then its count, end day and left-out days as
// calendars apply them.
std::vector<Moment> walk_details(const Appointment& a, Moment after) {
    std::vector<Moment> walked;
    const bool by_days = a.repeat == Repeat::Daily || a.repeat == Repeat::ExceptFriSat ||
                         (a.repeat == Repeat::Weekly && a.days != 0);
    const auto falls = [&](local_days d) {
        const unsigned w = weekday{d}.c_encoding();
        if (a.repeat == Repeat::ExceptFriSat) return w != 5 && w != 6;
        if (a.repeat == Repeat::Weekly) return (a.days >> w & 1) != 0;
        return true;
    };
    year_month_day date = a.date;
    for (int k = 0;; ++k) {
        if (by_days)
            while (!falls(local_days{date}))
                date = year_month_day{local_days{date} + days{1}};
        if ((a.count > 0 && k >= a.count) || (a.until && date > *a.until)) return walked;
        Appointment o = a;
        o.date = date;
        if (o.start() > last_moment()) return walked;
        const bool left_out = std::find(a.except.begin(), a.except.end(), date) != a.except.end();
        if (!left_out) walked.push_back(o.start());
        if (!left_out && o.start() > after) return walked;
        if (a.repeat == Repeat::Once) return walked;
        date = by_days ? year_month_day{local_days{date} + days{1}} : step_date(date, a.repeat);
    }
}

TEST(Occurrence, DetailsAgreeWithAWalkOfEveryOccurrence) {
    std::mt19937 random(20270105);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
    const local_days first{ymd(2020, 1, 1)};
    for (int i = 0; i < 1500; ++i) {
        Appointment a{year_month_day{first + days{pick(0, 3000)}},
                      {pick(0, 23), pick(0, 59)},
                      static_cast<Repeat>(pick(1, 5)),
                      "x"};
        if (a.repeat == Repeat::Weekly && pick(0, 1)) a.days = static_cast<Weekdays>(pick(1, 127));
        if (pick(0, 2) == 0) a.count = pick(1, 40);
        if (pick(0, 2) == 0) a.until = year_month_day{local_days{a.date} + days{pick(0, 400)}};
        for (int n = pick(0, 2) * pick(0, 6); n > 0; --n)
            a.except.push_back(year_month_day{local_days{a.date} + days{pick(0, 60)}});
        std::sort(a.except.begin(), a.except.end());
        a.except.erase(std::unique(a.except.begin(), a.except.end()), a.except.end());
        ASSERT_FALSE(appointment_refusal(a)) << *appointment_refusal(a);
        const Moment after = Moment{local_days{a.date}} + minutes{pick(-3000, 500 * 24 * 60)};
        const std::vector<Moment> walked = walk_details(a, after);
        std::optional<Moment> want, latest;
        for (const Moment o : walked)
            (o > after ? want : latest) = o;
        ASSERT_EQ(shown(next_occurrence(a, after)), shown(want))
            << ::testing::PrintToString(a) << " after " << shown(after);
        ASSERT_EQ(shown(last_occurrence_by(a, after)), shown(latest))
            << ::testing::PrintToString(a) << " by " << shown(after);
    }
}

// What rings: the reminder ahead of the start, all-day appointments only with one, and
// nothing on or before the day that rang.
TEST(Occurrence, AlarmsComeByTheReminderAndNeverForWhatRang) {
    const auto ringing = [](const char* line, Moment after) {
        const auto r = next_ringing(*parse_appointment(line), after);
        return r ? shown(r->start) + " at " + shown(r->alarm) : std::string("none");
    };
    const Moment now = moment(2026, 12, 24, 9, 0);
    EXPECT_EQ(ringing("2026-12-24 09:30 once x", now), "2026-12-24 09:30 at 2026-12-24 09:30");
    EXPECT_EQ(ringing("2026-12-24 09:30 once;remind=10m x", now),
              "2026-12-24 09:30 at 2026-12-24 09:20");
    EXPECT_EQ(ringing("2026-12-24 09:30 once;remind=45m x", now), "none") << "its alarm has come";
    EXPECT_EQ(ringing("2026-12-24 09:30 daily;remind=45m x", now),
              "2026-12-25 09:30 at 2026-12-25 08:45");
    EXPECT_EQ(ringing("2026-12-24 all-day yearly x", now), "none");
    EXPECT_EQ(ringing("2026-12-25 all-day yearly;remind=-9h x", now),
              "2026-12-25 00:00 at 2026-12-25 09:00");
    EXPECT_EQ(ringing("2026-12-25 all-day yearly;remind=15h x", now - minutes{1}),
              "2026-12-25 00:00 at 2026-12-24 09:00")
        << "the day before";
    EXPECT_EQ(ringing("2026-12-24 09:30 once;rang=2026-12-24 x", now), "none");
    EXPECT_EQ(ringing("2026-12-20 09:30 daily;rang=2026-12-24 x", now),
              "2026-12-25 09:30 at 2026-12-25 09:30");
}

TEST(Occurrence, ComingOccurrencesEarliestFirstAtMostTheLimit) {
    Book book;
    book.add(appointment(2026, 12, 26, 8, 0, Repeat::Once, "c"));
    book.add(appointment(2026, 12, 1, 9, 0, Repeat::Daily, "a"));
    book.add(appointment(2026, 12, 25, 9, 0, Repeat::Once, "b"));
    book.add(appointment(2026, 12, 20, 9, 0, Repeat::Once, "gone"));
    book.add(appointment(2026, 12, 27, 8, 0, Repeat::Once, "d"));
    const auto coming = coming_occurrences(book, moment(2026, 12, 24, 12, 0), 3);
    ASSERT_EQ(coming.size(), 3u);
    std::string texts;
    for (const Occurrence& o : coming)
        texts += book.appointments()[o.index].text + " ";
    EXPECT_EQ(texts, "a b c ") << "a and b ring at the same minute, in book order";
    EXPECT_EQ(coming[0].when, moment(2026, 12, 25, 9, 0));
}

// The book's queries use its time order and its list of repeating appointments; the
// straightforward answers look at every appointment. A book of every rule, many at one
// minute, some near the end of the book's years, made out of order and then changed.
TEST(Occurrence, BookQueriesAgreeWithALookAtEachAppointment) {
    std::mt19937 random(20270315);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
    const local_days first{ymd(2020, 1, 1)};
    const auto any_appointment = [&](int n) {
        const int day = pick(0, 9) == 0 ? pick(29000, 29219) : pick(0, 5500);  // or 2099
        Appointment a{year_month_day{first + days{day}},
                      {pick(0, 2) * 8, pick(0, 1) * 30},
                      static_cast<Repeat>(pick(0, 3) == 0 ? pick(1, 5) : 0),
                      "n" + std::to_string(n)};
        // A third with the details of calendars: all day, lengths, reminders before and after
        // the start, weekdays, counts, and some that have rung.
        if (pick(0, 2) == 0) {
            a.all_day = pick(0, 3) == 0;
            if (a.all_day) a.time = {};
            a.length = a.all_day ? days{pick(0, 3)} : minutes{pick(0, 2) * pick(0, 3000)};
            if (pick(0, 1)) a.remind = minutes{pick(-1439, 3 * 24 * 60)};
            if (a.repeat == Repeat::Weekly && pick(0, 1))
                a.days = static_cast<Weekdays>(pick(1, 127));
            if (a.repeat != Repeat::Once && pick(0, 2) == 0) a.count = pick(1, 30);
            if (pick(0, 3) == 0) a.rang = year_month_day{local_days{a.date} + days{pick(0, 40)}};
            if (a.rang && int(a.rang->year()) > kLastYear) a.rang.reset();
        }
        return a;
    };
    std::vector<Appointment> made;
    for (int n = 0; n < 600; ++n)
        made.push_back(any_appointment(n));
    Book book(made);
    for (int n = 0; n < 40; ++n) {
        book.add(any_appointment(600 + n));
        book.remove(book.appointments()[static_cast<std::size_t>(pick(0, 500))]);
    }
    book.replace(book.appointments()[7], any_appointment(700));
    book.remove(book.appointments()[3]);
    const auto& all = book.appointments();
    const auto by_moment = [](const Occurrence& x, const Occurrence& y) {
        return x.when != y.when ? x.when < y.when : x.index < y.index;
    };

    for (int round = 0; round < 60; ++round) {
        const Moment after = Moment{first + days{pick(-30, 6000)}} + minutes{pick(0, 3) * 240};
        const Moment now = after + minutes{pick(0, 40 * 24 * 60)};  // the queue's owed span
        std::vector<Occurrence> next, between, standing, owed;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Appointment& a = all[i];
            const auto when = next_occurrence(a, after);
            if (when) next.push_back({*when, i});
            if (auto due = next_ringing(a, after - minutes{1})) {
                if (a.repeat != Repeat::Once)
                    for (auto later = next_ringing(a, due->alarm); later && later->alarm <= now;
                         later = next_ringing(a, later->alarm))
                        due = later;
                owed.push_back(occurrence_at(book, i, due->start));
            }
            const auto last = last_occurrence_by(a, last_moment());
            standing.push_back(
                {a.repeat == Repeat::Once ? a.start() : when.value_or(last.value_or(a.start())),
                 i});
            Moment from = std::max(a.start() - minutes{1}, after - length_of(a) - days{1});
            for (int n = 0; n < 16;) {
                const auto o = next_occurrence(a, from);
                if (!o || *o >= after + days{7}) break;
                const Moment end = *o + length_of(a);
                if (end > *o ? end > after : *o >= after) {
                    between.push_back({*o, i});
                    ++n;
                }
                from = *o;
            }
        }
        std::sort(next.begin(), next.end(), by_moment);
        std::sort(between.begin(), between.end(), by_moment);
        std::sort(standing.begin(), standing.end(), by_moment);
        std::sort(owed.begin(), owed.end(), [](const Occurrence& x, const Occurrence& y) {
            return *x.alarm != *y.alarm ? *x.alarm < *y.alarm : x.index < y.index;
        });
        for (const std::size_t limit : {0u, 1u, 5u, 255u, 100000u}) {
            const std::vector<Occurrence> want(
                next.begin(),
                next.begin() + static_cast<std::ptrdiff_t>(std::min(limit, next.size())));
            ASSERT_EQ(coming_occurrences(book, after, limit), want)
                << "after " << shown(after) << ", at most " << limit;
            const std::vector<Occurrence> want_owed(
                owed.begin(),
                owed.begin() + static_cast<std::ptrdiff_t>(std::min(limit, owed.size())));
            ASSERT_EQ(owed_occurrences(book, after, now, limit), want_owed)
                << "from " << shown(after) << " by " << shown(now) << ", at most " << limit;
        }
        ASSERT_EQ(occurrences_between(book, after, after + days{7}, 16), between)
            << "from " << shown(after);
        ASSERT_EQ(standing_order(book, after), standing) << "at " << shown(after);
    }
}

}  // namespace
}  // namespace tsrdesk::book
