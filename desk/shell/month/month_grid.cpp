// Weeks, their ISO numbers and the moves of the month view.
#include "desk/shell/month/month_grid.h"

#include <algorithm>

#include "desk/book/appointment.h"

namespace tsrdesk::shell {

using namespace std::chrono;

namespace {

// The same day of the month in `to`, lowered to its length.
year_month_day same_day_in(year_month_day day, year_month to) {
    const auto last = year_month_day_last{to.year(), month_day_last{to.month()}}.day();
    return {to.year(), to.month(), std::min(day.day(), last)};
}

}  // namespace

local_days monday_of(local_days day) {
    return day - days{weekday{day}.iso_encoding() - 1};
}

// The Thursday of a week lies in the year the week belongs to, and the week's number counts
// the Thursdays of that year up to it.
IsoWeek iso_week(local_days day) {
    const local_days thursday = monday_of(day) + days{3};
    const year y = year_month_day{thursday}.year();
    const auto into_year = thursday - local_days{y / January / 1};
    return {int(y), static_cast<int>(into_year.count() / 7) + 1};
}

MonthWeeks weeks_of(year_month month) {
    const local_days first_monday = monday_of(local_days{month / 1});
    const local_days last_monday = monday_of(local_days{month / last});
    return {first_monday, static_cast<int>((last_monday - first_monday).count() / 7) + 1};
}

std::optional<year_month_day> moved(year_month_day day, DayMove move) {
    const year_month month{day.year(), day.month()};
    year_month_day to = day;
    switch (move) {
        case DayMove::PreviousDay:
            to = year_month_day{local_days{day} - days{1}};
            break;
        case DayMove::NextDay:
            to = year_month_day{local_days{day} + days{1}};
            break;
        case DayMove::PreviousWeek:
            to = year_month_day{local_days{day} - days{7}};
            break;
        case DayMove::NextWeek:
            to = year_month_day{local_days{day} + days{7}};
            break;
        case DayMove::PreviousMonth:
            to = same_day_in(day, month - months{1});
            break;
        case DayMove::NextMonth:
            to = same_day_in(day, month + months{1});
            break;
        case DayMove::PreviousYear:
            to = same_day_in(day, month - years{1});
            break;
        case DayMove::NextYear:
            to = same_day_in(day, month + years{1});
            break;
    }
    if (int(to.year()) < book::kFirstYear || int(to.year()) > book::kLastYear) return std::nullopt;
    return to;
}

}  // namespace tsrdesk::shell
