// Next occurrences by repeat rule, computed without walking every period of a long past.
#include "desk/book/occurrence.h"

#include <algorithm>

#include "desk/book/book.h"
#include "desk/book/details.h"

namespace tsrdesk::book {

using namespace std::chrono;

namespace {

Moment at(local_days day, TimeOfDay t) {
    return Moment{day} + hours{t.hour} + minutes{t.minute};
}

local_days day_of(Moment m) {
    return floor<days>(m);
}

bool in(Weekdays set, local_days day) {
    return (set & weekday_bit(weekday{day})) != 0;
}

// The first day from `day` on whose weekday is in `set` (which is not empty).
local_days first_day_in(Weekdays set, local_days day) {
    for (int i = 0; i < 7 && !in(set, day); ++i)
        day += days{1};
    return day;
}

int popcount(Weekdays set) {
    int n = 0;
    for (; set != 0; set = static_cast<Weekdays>(set & (set - 1)))
        ++n;
    return n;
}

// Whether the rule falls on chosen weekdays day by day: except-fri-sat, or weekly with days.
bool by_weekdays(const Appointment& a) {
    return a.repeat == Repeat::ExceptFriSat || (a.repeat == Repeat::Weekly && a.days != 0);
}

// The first day from `after`'s date on (the next one when the time has come already) at
// which the time of day lies after `after`.
local_days next_day_after(Moment after, TimeOfDay t) {
    const local_days today = day_of(after);
    return at(today, t) > after ? today : today + days{1};
}

year_month_day add_month(year_month_day date) {
    const year_month next = year_month{date.year(), date.month()} + months{1};
    const day last = year_month_day_last{next.year(), month_day_last{next.month()}}.day();
    return {next.year(), next.month(), std::min(date.day(), last)};
}

year_month_day add_year(year_month_day date) {
    const day d = date.month() == February && date.day() == day{29} ? day{28} : date.day();
    return {date.year() + years{1}, date.month(), d};
}

// Whether a later step may still lower the day: a monthly day above 28 (a shorter month
// lowers it), a yearly 29 February. Other days stay what they are for good.
bool day_may_drop(year_month_day date, Repeat repeat) {
    if (repeat == Repeat::Monthly) return date.day() > day{28};
    return date.month() == February && date.day() == day{29};
}

// `periods` monthly or yearly steps on from `date`: single steps while the day may still drop
// (within two years a common February has lowered it), then the rest at once.
year_month_day advance_periods(year_month_day date, Repeat repeat, long periods) {
    for (; periods > 0 && day_may_drop(date, repeat); --periods)
        date = step_date(date, repeat);
    if (periods == 0) return date;
    if (repeat == Repeat::Monthly) {
        const year_month ym = year_month{date.year(), date.month()} + months{periods};
        return {ym.year(), ym.month(), date.day()};
    }
    return {date.year() + years{periods}, date.month(), date.day()};
}

// Steps of a monthly or yearly rule: single steps while the day may still drop, then whole
// runs of periods jumped at once.
Moment next_stepped(const Appointment& a, Moment after) {
    year_month_day date = a.date;
    const auto passed = [&] { return at(local_days{date}, a.time) <= after; };
    for (int i = 0; i < 48 && passed() && day_may_drop(date, a.repeat); ++i)
        date = step_date(date, a.repeat);
    if (passed()) {
        const year_month_day until{day_of(after)};
        if (a.repeat == Repeat::Monthly) {
            const int gap = (int(until.year()) - int(date.year())) * 12 +
                            (int(unsigned(until.month())) - int(unsigned(date.month())));
            if (gap > 1) date = advance_periods(date, a.repeat, gap - 1);
        } else {
            const int gap = int(until.year()) - int(date.year());
            if (gap > 1) date = advance_periods(date, a.repeat, gap - 1);
        }
        while (passed())
            date = step_date(date, a.repeat);
    }
    return at(local_days{date}, a.time);
}

// The first start of the rule alone strictly after `after`: no count, end day or exception.
std::optional<Moment> next_by_rule(const Appointment& a, Moment after) {
    const Moment start = a.start();
    switch (a.repeat) {
        case Repeat::Once:
            if (start > after) return start;
            return std::nullopt;
        case Repeat::Daily:
            return start > after ? start : at(next_day_after(after, a.time), a.time);
        case Repeat::ExceptFriSat:
        case Repeat::Weekly: {
            if (by_weekdays(a)) {
                const Weekdays set = weekdays_of(a);
                const Moment first = at(first_day_in(set, local_days{a.date}), a.time);
                if (first > after) return first;
                return at(first_day_in(set, next_day_after(after, a.time)), a.time);
            }
            const auto behind = day_of(after) - local_days{a.date};
            local_days day{a.date};
            if (behind.count() > 7) day += days{(behind.count() / 7 - 1) * 7};
            while (at(day, a.time) <= after)
                day += days{7};
            return at(day, a.time);
        }
        case Repeat::Monthly:
        case Repeat::Yearly:
            return next_stepped(a, after);
    }
    return std::nullopt;
}

// The day of occurrence `k` (0 the first) of the rule alone.
local_days nth_day(const Appointment& a, long k) {
    const local_days first{a.date};
    switch (a.repeat) {
        case Repeat::Once:
            return first;
        case Repeat::Daily:
            return first + days{k};
        case Repeat::ExceptFriSat:
        case Repeat::Weekly: {
            if (!by_weekdays(a)) return first + days{7 * k};
            const Weekdays set = weekdays_of(a);
            const long per_week = popcount(set);
            local_days day = first_day_in(set, first) + days{7 * (k / per_week)};
            for (long r = k % per_week; r > 0; --r)
                day = first_day_in(set, day + days{1});
            return day;
        }
        case Repeat::Monthly:
        case Repeat::Yearly:
            return local_days{advance_periods(a.date, a.repeat, k)};
    }
    return first;
}

// The last day on which the rule makes an occurrence: its end day or its count's last.
std::optional<local_days> last_day(const Appointment& a) {
    std::optional<local_days> last;
    if (a.until) last = local_days{*a.until};
    if (a.count > 0) {
        const local_days counted = nth_day(a, a.count - 1);
        last = last ? std::min(*last, counted) : counted;
    }
    return last;
}

bool excepted(const Appointment& a, local_days day) {
    return !a.except.empty() &&
           std::binary_search(a.except.begin(), a.except.end(), year_month_day{day});
}

// No two occurrences of a repeating rule lie further apart than this, exceptions aside
// (Thursday to Sunday for except-fri-sat, a week for weekdays, 31 days for a monthly one, 366
// for a yearly one).
days longest_gap(const Appointment& a) {
    switch (a.repeat) {
        case Repeat::ExceptFriSat:
            return days{3};
        case Repeat::Weekly:
            return days{7};
        case Repeat::Monthly:
            return days{31};
        case Repeat::Yearly:
            return days{366};
        default:
            return days{1};
    }
}

// The latest ringing of the repeating `a` whose alarm has come by `now`: `first` (by `now`
// too) or a later one.
Ringing latest_ringing_by(const Appointment& a, Ringing first, Moment now) {
    const minutes lead = a.remind.value_or(minutes{0});
    const auto latest = last_occurrence_by(a, now + lead);
    if (!latest || *latest <= first.start) return first;
    return {*latest, *latest - lead};
}

// By moment, equal moments in book order.
bool earlier(const Occurrence& x, const Occurrence& y) {
    return x.when != y.when ? x.when < y.when : x.index < y.index;
}

// By alarm, equal ones in book order; for occurrences that all have one.
bool rings_earlier(const Occurrence& x, const Occurrence& y) {
    return *x.alarm != *y.alarm ? *x.alarm < *y.alarm : x.index < y.index;
}

// The place in the book of the first appointment that starts after `after`.
std::size_t first_starting_after(const std::vector<Appointment>& all, Moment after) {
    return static_cast<std::size_t>(
        std::upper_bound(all.begin(), all.end(), after,
                         [](Moment when, const Appointment& a) { return when < a.start(); }) -
        all.begin());
}

// The earliest `limit` of `all` by `order`, in that order.
template <typename Order>
std::vector<Occurrence> earliest(std::vector<Occurrence> all, std::size_t limit, Order order) {
    if (all.size() > limit) {
        std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(limit), all.end(),
                         order);
        all.resize(limit);
    }
    std::sort(all.begin(), all.end(), order);
    return all;
}

}  // namespace

Moment last_moment() {
    return at(local_days{year{kLastYear} / December / 31}, TimeOfDay{23, 59});
}

year_month_day step_date(year_month_day date, Repeat repeat) {
    switch (repeat) {
        case Repeat::Weekly:
            return year_month_day{local_days{date} + days{7}};
        case Repeat::Monthly:
            return add_month(date);
        case Repeat::Yearly:
            return add_year(date);
        default:
            return year_month_day{local_days{date} + days{1}};
    }
}

std::optional<Moment> next_occurrence(const Appointment& a, Moment after) {
    std::optional<Moment> next = next_by_rule(a, after);
    if (a.repeat == Repeat::Once || !a.has_details()) {
        if (next && *next > last_moment()) return std::nullopt;
        return next;
    }
    const std::optional<local_days> last = last_day(a);
    while (next && excepted(a, day_of(*next)) && (!last || day_of(*next) <= *last) &&
           *next <= last_moment())
        next = next_by_rule(a, *next);
    if (!next || *next > last_moment() || (last && day_of(*next) > *last)) return std::nullopt;
    return next;
}

std::optional<Moment> last_occurrence_by(const Appointment& a, Moment by) {
    const Moment start = a.start();
    if (start > by) return std::nullopt;
    if (a.repeat == Repeat::Once) return start;
    // A window before `by` wide enough to hold an occurrence, widened until it does or reaches
    // back to the start.
    for (days window = longest_gap(a);; window *= 2) {
        const Moment from = std::max(by - window, start - minutes{1});
        std::optional<Moment> latest;
        for (auto next = next_occurrence(a, from); next && *next <= by;
             next = next_occurrence(a, *next))
            latest = next;
        if (latest || from < start) return latest;
    }
}

minutes length_of(const Appointment& a) {
    if (a.all_day && a.length.count() == 0) return days{1};
    return a.length;
}

std::optional<Moment> alarm_of(const Appointment& a, Moment start) {
    if (a.remind) return start - *a.remind;
    if (a.all_day) return std::nullopt;
    return start;
}

bool has_rung(const Appointment& a, Moment start) {
    return a.rang && day_of(start) <= local_days{*a.rang};
}

bool rule_ends_at(const Appointment& a, Moment start) {
    if (a.repeat == Repeat::Once) return true;
    const std::optional<local_days> last = last_day(a);
    if (!last) return false;
    const std::optional<Moment> next = next_by_rule(a, start);
    if (!next || day_of(*next) > *last) return true;
    // Only exceptions may lie between: the rule ends when they cover every day to its last.
    for (auto n = next; n && day_of(*n) <= *last; n = next_by_rule(a, *n))
        if (!excepted(a, day_of(*n))) return false;
    return true;
}

std::optional<Ringing> next_ringing(const Appointment& a, Moment after) {
    if (a.all_day && !a.remind) return std::nullopt;
    const minutes lead = a.remind.value_or(minutes{0});
    // Its alarm comes after `after` when it starts after `after` plus the lead.
    Moment from = after + lead;
    if (a.rang) from = std::max(from, at(local_days{*a.rang}, a.time));
    const std::optional<Moment> start = next_occurrence(a, from);
    if (!start) return std::nullopt;
    return Ringing{*start, *start - lead};
}

Occurrence occurrence_at(const Book& book, std::size_t index, Moment when) {
    const Appointment& a = book.appointments()[index];
    return {when, index, when + length_of(a), alarm_of(a, when), a.all_day, has_rung(a, when)};
}

namespace {

// An appointment that rings once rings at its start, if that is to come: those of the book are
// in time order, so the ones after a moment are the book's from the first that starts after
// it, and of those the first `limit` are the earliest. Only the repeating ones are looked at
// one by one.
void add_once_after(const Book& book, Moment after, std::size_t limit,
                    std::vector<Occurrence>& out) {
    const auto& all = book.appointments();
    std::size_t once = 0;
    for (std::size_t i = first_starting_after(all, after); i < all.size() && once < limit; ++i)
        if (all[i].repeat == Repeat::Once)
            if (const auto when = next_occurrence(all[i], after)) {
                out.push_back(occurrence_at(book, i, *when));
                ++once;
            }
}

// The once appointments whose alarm comes after `after` and that have not rung, at least the
// `limit` earliest of them. A reminder moves an alarm before its start by at most the book's
// earliest and after it by at most its latest: the search begins that much early and ends
// when a start lies so far beyond the `limit`-th alarm found that no alarm of it or a later
// one can come before that.
void add_once_ringing_after(const Book& book, Moment after, std::size_t limit,
                            std::vector<Occurrence>& out) {
    if (limit == 0) return;
    const auto& all = book.appointments();
    const minutes earliest = book.earliest_once_reminder();
    std::size_t found = 0;
    std::optional<Moment> bound;  // the latest alarm of the first `limit` found
    for (std::size_t i = first_starting_after(all, after + book.latest_once_reminder());
         i < all.size(); ++i) {
        const Appointment& a = all[i];
        if (found >= limit && a.start() - earliest > *bound) break;
        if (a.repeat != Repeat::Once) continue;
        const auto ringing = next_ringing(a, after);
        if (!ringing) continue;
        if (found < limit) bound = std::max(bound.value_or(ringing->alarm), ringing->alarm);
        out.push_back(occurrence_at(book, i, ringing->start));
        ++found;
    }
}

}  // namespace

std::vector<Occurrence> coming_occurrences(const Book& book, Moment after, std::size_t limit) {
    std::vector<Occurrence> coming;
    const auto& all = book.appointments();
    add_once_after(book, after, limit, coming);
    for (const std::size_t i : book.repeating())
        if (const auto when = next_occurrence(all[i], after))
            coming.push_back(occurrence_at(book, i, *when));
    return earliest(std::move(coming), limit, earlier);
}

// A once appointment is owed at its alarm when that is at or after `from`.
std::vector<Occurrence> owed_occurrences(const Book& book, Moment from, Moment now,
                                         std::size_t limit) {
    std::vector<Occurrence> owed;
    const auto& all = book.appointments();
    const Moment after = from - minutes{1};
    add_once_ringing_after(book, after, limit, owed);
    for (const std::size_t i : book.repeating()) {
        auto ringing = next_ringing(all[i], after);
        if (!ringing) continue;
        if (ringing->alarm <= now) ringing = latest_ringing_by(all[i], *ringing, now);
        owed.push_back(occurrence_at(book, i, ringing->start));
    }
    return earliest(std::move(owed), limit, rings_earlier);
}

std::vector<Occurrence> occurrences_between(const Book& book, Moment from, Moment until,
                                            int per_appointment) {
    std::vector<Occurrence> found;
    if (per_appointment <= 0) return found;
    const auto& all = book.appointments();
    // Those that began before `from` and last into it.
    const auto overlaps = [from](const Occurrence& o) {
        return o.end > o.when ? o.end > from : o.when >= from;
    };
    for (std::size_t i = first_starting_after(all, from - book.longest_once() - minutes{1});
         i < all.size() && all[i].start() < until; ++i)
        if (all[i].repeat == Repeat::Once)
            if (const Occurrence o = occurrence_at(book, i, all[i].start()); overlaps(o))
                found.push_back(o);
    for (const std::size_t i : book.repeating()) {
        const Appointment& a = all[i];
        Moment after = from - length_of(a) - minutes{1};
        for (int n = 0; n < per_appointment;) {
            const auto next = next_occurrence(a, after);
            if (!next || *next >= until) break;
            const Occurrence o = occurrence_at(book, i, *next);
            if (overlaps(o)) {
                found.push_back(o);
                ++n;
            }
            after = *next;
        }
    }
    std::sort(found.begin(), found.end(), earlier);
    return found;
}

std::vector<Occurrence> standing_order(const Book& book, Moment now) {
    const auto& all = book.appointments();
    std::vector<Occurrence> once, repeating;
    once.reserve(all.size() - book.repeating().size());
    repeating.reserve(book.repeating().size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].repeat == Repeat::Once) once.push_back(occurrence_at(book, i, all[i].start()));
    for (const std::size_t i : book.repeating()) {
        const Appointment& a = all[i];
        auto when = next_occurrence(a, now);
        if (!when) when = last_occurrence_by(a, last_moment());
        repeating.push_back(occurrence_at(book, i, when.value_or(a.start())));
    }
    std::sort(repeating.begin(), repeating.end(), earlier);
    std::vector<Occurrence> standing(all.size());
    std::merge(once.begin(), once.end(), repeating.begin(), repeating.end(), standing.begin(),
               earlier);
    return standing;
}

}  // namespace tsrdesk::book
