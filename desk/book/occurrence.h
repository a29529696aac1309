// When appointments fall and ring: the rules by which the alarm popup moves an entry on, on
// true dates, with the details a calendar gives a rule (weekdays, a count, an end day,
// exceptions), how long each occurrence lasts and when its reminder rings.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

class Book;

// The first start strictly after `after` of an occurrence of `a`; nothing for a once
// appointment that has passed, when the rule has made its last, or when the next one would
// fall after kLastYear. Whether an occurrence has rung (`rang`) does not matter here.
//
// An appointment first falls on its own date and time. The popup then moves it on as follows,
// and so does this: daily to the next day after now at its time; except-fri-sat the same, a
// Friday or Saturday moving on to the Sunday (so its first, too, is never on a Friday or
// Saturday); weekly by 7 days, or with weekdays (days=) on each of them from its date on;
// monthly to the same day of the next month, lowered to that month's length (31 January, 28
// February, 28 March, ...); yearly to the same day of the next year, 29 February becoming 28
// February for good. A count ends the rule after that many occurrences, an end day (until)
// after the last on or before it, and exceptions leave out the occurrences of their days
// (they still count towards the count, as in calendars).
std::optional<Moment> next_occurrence(const Appointment& a, Moment after);

// The latest start at or before `by` of an occurrence of `a`, as next_occurrence finds them.
std::optional<Moment> last_occurrence_by(const Appointment& a, Moment by);

// One period on from `date` for the weekly, monthly and yearly rules, as the popup steps.
std::chrono::year_month_day step_date(std::chrono::year_month_day date, Repeat repeat);

// The moment of the last minute the book can hold.
Moment last_moment();

// How long each occurrence of `a` lasts: its length, or a day for an all-day one without one.
std::chrono::minutes length_of(const Appointment& a);
// When the popup rings for the occurrence of `a` that starts at `start`: its reminder ahead of
// it, or at the start; nothing for an all-day appointment without a reminder.
std::optional<Moment> alarm_of(const Appointment& a, Moment start);
// Whether the occurrence of `a` that starts at `start` has rung (it is on or before `rang`).
bool has_rung(const Appointment& a, Moment start);
// Whether `a` makes no more occurrences by its own rule after `start`: once, or the last of
// its count or end day. (An occurrence after kLastYear would still be one of its rule.)
bool rule_ends_at(const Appointment& a, Moment start);

// An occurrence that rings: its start, and the moment its alarm comes.
struct Ringing {
    Moment start;
    Moment alarm;
    friend bool operator==(const Ringing&, const Ringing&) = default;
};
// The first occurrence of `a` whose alarm comes strictly after `after` and which has not rung.
std::optional<Ringing> next_ringing(const Appointment& a, Moment after);

struct Occurrence {
    Moment when;                    // its start (midnight for an all-day one)
    std::size_t index;              // into Book::appointments()
    Moment end{};                   // when it ends: `when` plus its length; `when` when it has none
    std::optional<Moment> alarm{};  // when the popup rings for it (alarm_of)
    bool all_day = false;
    bool rang = false;  // its alarm has rung (the book marks it: Appointment::rang)

    // Whether a view shows it as gone by at `now`: it has ended; one without an end once its
    // start is before `now`'s minute, or in it once it has rung. A reminder that rang before
    // the start makes it no past one.
    [[nodiscard]] bool past(Moment now) const {
        if (end > when) return end <= now;
        return when < now || (rang && when <= now);
    }
    // Occurrences are the same when they are of one appointment at one start; the other
    // fields follow from the book.
    friend bool operator==(const Occurrence& x, const Occurrence& y) {
        return x.when == y.when && x.index == y.index;
    }
};

// The occurrence of the book's appointment `index` that starts at `when`, every field filled.
Occurrence occurrence_at(const Book& book, std::size_t index, Moment when);

// The next occurrence of each appointment after `after`, earliest first (equal moments in
// book order), at most `limit` of them.
std::vector<Occurrence> coming_occurrences(const Book& book, Moment after, std::size_t limit);

// The alarms the queue holds: for each appointment the occurrence that rings next when every
// alarm from `from` on is still owed: its first whose alarm comes at or after `from` and that
// has not rung; when that alarm has come by `now`, the latest whose alarm has come by `now`, so
// that an appointment owed many times over (the clock stepped over days) rings once for all of
// them, as the popup moves a daily one on past the days it missed. Earliest alarm first (equal
// ones in book order), at most `limit` of them. All-day appointments without a reminder, and
// what has rung, have no alarm.
std::vector<Occurrence> owed_occurrences(const Book& book, Moment from, Moment now,
                                         std::size_t limit);

// The occurrences that start before `until` and have not ended by `from` (those without an end
// that start from `from` on), at most `per_appointment` of each appointment, earliest first
// (equal moments in book order); those that have rung too, marked so.
std::vector<Occurrence> occurrences_between(const Book& book, Moment from, Moment until,
                                            int per_appointment);

// Each appointment once, at the moment it stands at `now`: a repeating one at its next
// occurrence after `now`; one that falls no more at its last occurrence (a once appointment at
// its start); earliest first (equal moments in book order).
std::vector<Occurrence> standing_order(const Book& book, Moment now);

}  // namespace tsrdesk::book
