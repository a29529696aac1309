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

// The earliest `limit` of `all`, in order: by moment, equal moments in book order.
std::vector<Occurrence> earliest(std::vector<Occurrence> all, std::size_t limit) {
    const auto earlier = [](const Occurrence& x, const Occurrence& y) {
        return x.when != y.when ? x.when < y.when : x.index < y.index;
    };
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

std::vector<Occurrence> coming_occurrences(const Book& book, Moment after, std::size_t limit) {
    std::vector<Occurrence> coming;
    const auto& all = book.appointments();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (const auto when = next_occurrence(all[i], after)) coming.push_back({*when, i});
    return earliest(std::move(coming), limit);
}

std::vector<Occurrence> owed_occurrences(const Book& book, Moment from, Moment now,
                                         std::size_t limit) {
    std::vector<Occurrence> owed;
    const auto& all = book.appointments();
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto when = next_occurrence(all[i], from - minutes{1});
        if (!when) continue;
        if (*when <= now && all[i].repeat != Repeat::Once) when = latest_by(all[i], *when, now);
        owed.push_back({*when, i});
    }
    return earliest(std::move(owed), limit);
}

}  // namespace tsrdesk::book
