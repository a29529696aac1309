// When appointments ring: the rules by which the alarm popup moves an entry on, on true dates.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

class Book;

// The first moment strictly after `after` at which `a` rings; nothing for a once appointment
// that has passed, or when the next one would fall after kLastYear.
//
// An appointment first rings at its own date and time. The popup then moves it on as follows,
// and so does this: daily to the next day after now at its time; except-fri-sat the same, a
// Friday or Saturday moving on to the Sunday (so its first ringing, too, is never on a
// Friday or Saturday); weekly by 7 days; monthly to the same day of the next month, lowered to
// that month's length (31 January, 28 February, 28 March, ...); yearly to the same day of the
// next year, 29 February becoming 28 February for good.
std::optional<Moment> next_occurrence(const Appointment& a, Moment after);

// One period on from `date` for the weekly, monthly and yearly rules, as the popup steps.
std::chrono::year_month_day step_date(std::chrono::year_month_day date, Repeat repeat);

// The moment of the last minute the book can hold.
Moment last_moment();

struct Occurrence {
    Moment when;
    std::size_t index;  // into Book::appointments()
    friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

// The next occurrence of each appointment after `after`, earliest first (equal moments in
// book order), at most `limit` of them.
std::vector<Occurrence> coming_occurrences(const Book& book, Moment after, std::size_t limit);

// The occurrence at which each appointment rings next when every occurrence from `from` on
// is still owed: its first at or after `from`; when that has come by `now`, the latest that
// has come by `now`, so that an appointment owed many times over (the clock stepped over days)
// rings once for all of them, as the popup moves a daily one on past the days it missed.
// Earliest first (equal moments in book order), at most `limit` of them.
std::vector<Occurrence> owed_occurrences(const Book& book, Moment from, Moment now,
                                         std::size_t limit);

// The occurrences from `from` on and before `until`, at most `per_appointment` of each
// appointment, earliest first (equal moments in book order).
std::vector<Occurrence> occurrences_between(const Book& book, Moment from, Moment until,
                                            int per_appointment);

// Each appointment once, at the moment it stands at `now`: a repeating one at its next
// occurrence after `now`, and one that rings no more (a once appointment that has passed, a
// repeating one beyond the book's last year) at its own start; earliest first (equal moments in
// book order).
std::vector<Occurrence> standing_order(const Book& book, Moment now);

}  // namespace tsrdesk::book
