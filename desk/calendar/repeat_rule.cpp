// RRULE parts checked one by one, so that a refusal names the part the book lacks.
#include "desk/calendar/repeat_rule.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace tsrdesk::calendar {

using namespace std::chrono;
using book::Parsed;
using book::Repeat;

namespace {

template <std::size_t N>
std::vector<short> values_of(const short (&list)[N]) {
    std::vector<short> values;
    for (std::size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        values.push_back(list[i]);
    return values;
}

Parsed<RuleOfEvent> refused(const std::string& why) {
    return Parsed<RuleOfEvent>::refused("its RRULE " + why);
}

std::string unit_of(icalrecurrencetype_frequency freq) {
    switch (freq) {
        case ICAL_SECONDLY_RECURRENCE:
            return "second";
        case ICAL_MINUTELY_RECURRENCE:
            return "minute";
        case ICAL_HOURLY_RECURRENCE:
            return "hour";
        case ICAL_DAILY_RECURRENCE:
            return "day";
        case ICAL_WEEKLY_RECURRENCE:
            return "week";
        case ICAL_MONTHLY_RECURRENCE:
            return "month";
        default:
            return "year";
    }
}

// ICAL_SUNDAY_WEEKDAY is 1, as chrono's Sunday is 0.
icalrecurrencetype_weekday weekday_of(year_month_day date) {
    return static_cast<icalrecurrencetype_weekday>(weekday{sys_days{date}}.c_encoding() + 1);
}

constexpr std::array<icalrecurrencetype_weekday, 5> kExceptFriSat = {
    ICAL_SUNDAY_WEEKDAY, ICAL_MONDAY_WEEKDAY, ICAL_TUESDAY_WEEKDAY, ICAL_WEDNESDAY_WEEKDAY,
    ICAL_THURSDAY_WEEKDAY};

std::string days_text(const std::vector<short>& days) {
    std::string text;
    for (const short d : days) {
        if (!text.empty()) text += ',';
        if (const int position = icalrecurrencetype_day_position(d))
            text += std::to_string(position);
        text += icalrecur_weekday_to_string(icalrecurrencetype_day_day_of_week(d));
    }
    return text;
}

// The book's weekday of libical's.
weekday chrono_weekday(icalrecurrencetype_weekday w) {
    return weekday{static_cast<unsigned>(w) - 1};
}

// The rule that a BYDAY list makes of a daily or weekly frequency.
Parsed<RuleOfEvent> repeat_of_days(const std::vector<short>& days,
                                   icalrecurrencetype_frequency freq, year_month_day start) {
    std::vector<icalrecurrencetype_weekday> weekdays;
    for (const short d : days) {
        if (icalrecurrencetype_day_position(d) != 0)
            return refused("repeats on " + days_text(days) +
                           " (BYDAY with a place in the week); the book repeats on weekdays "
                           "without places");
        weekdays.push_back(icalrecurrencetype_day_day_of_week(d));
    }
    std::sort(weekdays.begin(), weekdays.end());
    weekdays.erase(std::unique(weekdays.begin(), weekdays.end()), weekdays.end());
    RuleOfEvent made;
    if (std::equal(weekdays.begin(), weekdays.end(), kExceptFriSat.begin(), kExceptFriSat.end())) {
        made.repeat = Repeat::ExceptFriSat;
        return made;
    }
    made.repeat = Repeat::Weekly;
    if (freq == ICAL_WEEKLY_RECURRENCE && weekdays.size() == 1 && weekdays[0] == weekday_of(start))
        return made;
    for (const icalrecurrencetype_weekday w : weekdays) {
        if (w < ICAL_SUNDAY_WEEKDAY || w > ICAL_SATURDAY_WEEKDAY)
            return refused("repeats on " + days_text(days) + " (BYDAY), which names no weekday");
        made.days = static_cast<book::Weekdays>(made.days | book::weekday_bit(chrono_weekday(w)));
    }
    return made;
}

}  // namespace

Parsed<RuleOfEvent> repeat_of_rule(const icalrecurrencetype& rule, year_month_day start) {
    const icalrecurrencetype_frequency freq = rule.freq;
    if (freq == ICAL_NO_RECURRENCE) return refused("has no FREQ");
    if (freq == ICAL_SECONDLY_RECURRENCE || freq == ICAL_MINUTELY_RECURRENCE ||
        freq == ICAL_HOURLY_RECURRENCE)
        return refused("repeats every " + unit_of(freq) +
                       "; the book repeats every day at the most often");
    if (rule.count > book::kMostOccurrences)
        return refused("ends after " + std::to_string(rule.count) +
                       " occurrences (COUNT); the book counts " +
                       std::to_string(book::kMostOccurrences) + " at most");
    if (rule.interval > 1)
        return refused("repeats every " + std::to_string(rule.interval) + " " + unit_of(freq) +
                       "s (INTERVAL); the book repeats every day, week, month or year");
    if (rule.rscale != nullptr && strcasecmp(rule.rscale, "GREGORIAN") != 0)
        return refused("counts in another calendar (RSCALE); the book counts in the Gregorian");

    const struct {
        const char* name;
        std::vector<short> values;
    } unsupported[] = {
        {"BYSECOND", values_of(rule.by_second)},  {"BYMINUTE", values_of(rule.by_minute)},
        {"BYHOUR", values_of(rule.by_hour)},      {"BYYEARDAY", values_of(rule.by_year_day)},
        {"BYWEEKNO", values_of(rule.by_week_no)}, {"BYSETPOS", values_of(rule.by_set_pos)}};
    for (const auto& part : unsupported)
        if (!part.values.empty())
            return refused("has " + std::string(part.name) +
                           ", which no rule of the book has; the book repeats at the time an "
                           "event starts");

    const std::vector<short> months = values_of(rule.by_month);
    const bool own_month =
        months.size() == 1 && months[0] == static_cast<short>(unsigned(start.month()));
    if (!months.empty() && !(freq == ICAL_YEARLY_RECURRENCE && own_month))
        return refused(
            "has BYMONTH other than the month the event starts in; the book repeats "
            "yearly in that month");
    const std::vector<short> month_days = values_of(rule.by_month_day);
    const bool own_day =
        month_days.size() == 1 && month_days[0] == static_cast<short>(unsigned(start.day()));
    // A yearly rule with BYMONTHDAY alone repeats on that day of every month.
    if (!month_days.empty() && !(own_day && (freq == ICAL_MONTHLY_RECURRENCE ||
                                             (freq == ICAL_YEARLY_RECURRENCE && !months.empty()))))
        return refused(
            "has BYMONTHDAY other than the day the event starts on; the book repeats "
            "monthly on that day");

    const std::vector<short> days = values_of(rule.by_day);
    RuleOfEvent made;
    if (!days.empty()) {
        if (freq != ICAL_DAILY_RECURRENCE && freq != ICAL_WEEKLY_RECURRENCE)
            return refused("repeats on " + days_text(days) + " (BYDAY) of the " + unit_of(freq) +
                           "; the book repeats monthly and yearly on the day of the month");
        const auto by_days = repeat_of_days(days, freq, start);
        if (!by_days) return by_days;
        made = *by_days;
    } else {
        switch (freq) {
            case ICAL_DAILY_RECURRENCE:
                made.repeat = Repeat::Daily;
                break;
            case ICAL_WEEKLY_RECURRENCE:
                made.repeat = Repeat::Weekly;
                break;
            case ICAL_MONTHLY_RECURRENCE:
                made.repeat = Repeat::Monthly;
                break;
            default:
                made.repeat = Repeat::Yearly;
                break;
        }
    }
    made.count = rule.count > 0 ? rule.count : 0;
    if (!icaltime_is_null_time(rule.until)) made.until = rule.until;
    return made;
}

icalrecurrencetype rule_of_repeat(const book::Appointment& a) {
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    switch (a.repeat) {
        case Repeat::Once:
            break;  // no RRULE: FREQ stays unset
        case Repeat::Daily:
            rule.freq = ICAL_DAILY_RECURRENCE;
            break;
        case Repeat::ExceptFriSat:
            rule.freq = ICAL_WEEKLY_RECURRENCE;
            for (std::size_t i = 0; i < kExceptFriSat.size(); ++i)
                rule.by_day[i] = static_cast<short>(kExceptFriSat[i]);
            rule.by_day[kExceptFriSat.size()] = ICAL_RECURRENCE_ARRAY_MAX;
            break;
        case Repeat::Weekly: {
            rule.freq = ICAL_WEEKLY_RECURRENCE;
            std::size_t n = 0;
            // Monday first, as calendar programs write them.
            for (const unsigned w : {1u, 2u, 3u, 4u, 5u, 6u, 0u})
                if (a.days & book::weekday_bit(weekday{w}))
                    rule.by_day[n++] = static_cast<short>(w + 1);
            rule.by_day[n] = ICAL_RECURRENCE_ARRAY_MAX;
            break;
        }
        case Repeat::Monthly:
            rule.freq = ICAL_MONTHLY_RECURRENCE;
            break;
        case Repeat::Yearly:
            rule.freq = ICAL_YEARLY_RECURRENCE;
            break;
    }
    if (a.repeat == Repeat::Once) return rule;
    if (a.count > 0) rule.count = a.count;
    if (a.until) {
        // A floating start has a floating end; a date one a date (RFC 5545, 3.3.10).
        icaltimetype until = icaltime_null_time();
        until.year = int(a.until->year());
        until.month = static_cast<int>(unsigned(a.until->month()));
        until.day = static_cast<int>(unsigned(a.until->day()));
        until.is_date = a.all_day ? 1 : 0;
        if (!a.all_day) {
            until.hour = a.time.hour;
            until.minute = a.time.minute;
        }
        rule.until = until;
    }
    return rule;
}

bool calendars_repeat_otherwise(Repeat repeat, year_month_day date) {
    if (repeat == Repeat::Monthly) return date.day() > day{28};
    if (repeat == Repeat::Yearly) return date.month() == February && date.day() == day{29};
    return false;
}

}  // namespace tsrdesk::calendar
