// Next occurrences by repeat rule, computed without walking every period of a long past.
#include "desk/book/occurrence.h"

#include <algorithm>

#include "desk/book/book.h"

namespace tsrdesk::book {

using namespace std::chrono;

namespace {

Moment at(local_days day, TimeOfDay t) {
    return Moment{day} + hours{t.hour} + minutes{t.minute};
}

// The Sunday after a Friday or Saturday; other days stay.
local_days skip_friday_saturday(local_days day) {
    const weekday w{day};
    if (w == Friday) return day + days{2};
    if (w == Saturday) return day + days{1};
    return day;
}

// The first day from `after`'s date on (the next one when the time has come already) at
// which the time of day lies after `after`.
local_days next_day_after(Moment after, TimeOfDay t) {
    const local_days today = floor<days>(after);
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

// Steps of a monthly or yearly rule: single steps while the day may still drop (within two
// years a common February has lowered it), then whole runs of periods jumped at once.
std::optional<Moment> next_stepped(const Appointment& a, Moment after) {
    year_month_day date = a.date;
    const auto passed = [&] { return at(local_days{date}, a.time) <= after; };
    for (int i = 0; i < 48 && passed() && day_may_drop(date, a.repeat); ++i)
        date = step_date(date, a.repeat);
    if (passed()) {
        const year_month_day until{floor<days>(after)};
        if (a.repeat == Repeat::Monthly) {
            const int gap = (int(until.year()) - int(date.year())) * 12 +
                            (int(unsigned(until.month())) - int(unsigned(date.month())));
            if (gap > 1) {
                const year_month ym = year_month{date.year(), date.month()} + months{gap - 1};
                date = {ym.year(), ym.month(), date.day()};
            }
        } else {
            const int gap = int(until.year()) - int(date.year());
            if (gap > 1) date = {date.year() + years{gap - 1}, date.month(), date.day()};
        }
        while (passed())
            date = step_date(date, a.repeat);
    }
    return at(local_days{date}, a.time);
}

// By moment, equal moments in book order.
bool earlier(const Occurrence& x, const Occurrence& y) {
    return x.when != y.when ? x.when < y.when : x.index < y.index;
}

// The place in the book of the first appointment that starts after `after`.
std::size_t first_starting_after(const std::vector<Appointment>& all, Moment after) {
    return static_cast<std::size_t>(
        std::upper_bound(all.begin(), all.end(), after,
                         [](Moment when, const Appointment& a) { return when < a.start(); }) -
        all.begin());
}

// The earliest `limit` of `all`, in order.
std::vector<Occurrence> earliest(std::vector<Occurrence> all, std::size_t limit) {
    if (all.size() > limit) {
        std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(limit), all.end(),
                         earlier);
        all.resize(limit);
    }
    std::sort(all.begin(), all.end(), earlier);
    return all;
}

// No two occurrences of a repeating rule lie further apart than this (Thursday to Sunday for
// except-fri-sat, 31 days for a monthly one, 366 for a yearly one).
days longest_gap(Repeat repeat) {
    switch (repeat) {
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

// The latest occurrence of the repeating `a` by `now`, `first` (by `now` too) or a later one.
// It lies within one gap of the rule before now: a few steps from there.
Moment latest_by(const Appointment& a, Moment first, Moment now) {
    Moment latest = first;
    const Moment after = std::max(first, now - longest_gap(a.repeat));
    for (auto next = next_occurrence(a, after); next && *next <= now;
         next = next_occurrence(a, *next))
        latest = *next;
    return latest;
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
    std::optional<Moment> next;
    const Moment start = a.start();
    switch (a.repeat) {
        case Repeat::Once:
            if (start > after) next = start;
            break;
        case Repeat::Daily:
            next = start > after ? start : at(next_day_after(after, a.time), a.time);
            break;
        case Repeat::ExceptFriSat: {
            const Moment first = at(skip_friday_saturday(local_days{a.date}), a.time);
            next = first > after ? first
                                 : at(skip_friday_saturday(next_day_after(after, a.time)), a.time);
            break;
        }
        case Repeat::Weekly: {
            const auto behind = floor<days>(after) - local_days{a.date};
            local_days day{a.date};
            if (behind.count() > 7) day += days{(behind.count() / 7 - 1) * 7};
            while (at(day, a.time) <= after)
                day += days{7};
            next = at(day, a.time);
            break;
        }
        case Repeat::Monthly:
        case Repeat::Yearly:
            next = next_stepped(a, after);
            break;
    }
    if (next && *next > last_moment()) return std::nullopt;
    return next;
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
                out.push_back({*when, i});
                ++once;
            }
}

}  // namespace

std::vector<Occurrence> coming_occurrences(const Book& book, Moment after, std::size_t limit) {
    std::vector<Occurrence> coming;
    const auto& all = book.appointments();
    add_once_after(book, after, limit, coming);
    for (const std::size_t i : book.repeating())
        if (const auto when = next_occurrence(all[i], after)) coming.push_back({*when, i});
    return earliest(std::move(coming), limit);
}

// A once appointment is owed at its start when that is at or after `from`.
std::vector<Occurrence> owed_occurrences(const Book& book, Moment from, Moment now,
                                         std::size_t limit) {
    std::vector<Occurrence> owed;
    const auto& all = book.appointments();
    const Moment after = from - minutes{1};
    add_once_after(book, after, limit, owed);
    for (const std::size_t i : book.repeating()) {
        auto when = next_occurrence(all[i], after);
        if (!when) continue;
        if (*when <= now) when = latest_by(all[i], *when, now);
        owed.push_back({*when, i});
    }
    return earliest(std::move(owed), limit);
}

std::vector<Occurrence> occurrences_between(const Book& book, Moment from, Moment until,
                                            int per_appointment) {
    std::vector<Occurrence> found;
    if (per_appointment <= 0) return found;
    const auto& all = book.appointments();
    for (std::size_t i = first_starting_after(all, from - minutes{1});
         i < all.size() && all[i].start() < until; ++i)
        if (all[i].repeat == Repeat::Once) found.push_back({all[i].start(), i});
    for (const std::size_t i : book.repeating()) {
        Moment after = from - minutes{1};
        for (int n = 0; n < per_appointment; ++n) {
            const auto next = next_occurrence(all[i], after);
            if (!next || *next >= until) break;
            found.push_back({*next, i});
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
        if (all[i].repeat == Repeat::Once) once.push_back({all[i].start(), i});
    for (const std::size_t i : book.repeating())
        repeating.push_back({next_occurrence(all[i], now).value_or(all[i].start()), i});
    std::sort(repeating.begin(), repeating.end(), earlier);
    std::vector<Occurrence> standing(all.size());
    std::merge(once.begin(), once.end(), repeating.begin(), repeating.end(), standing.begin(),
               earlier);
    return standing;
}

}  // namespace tsrdesk::book
