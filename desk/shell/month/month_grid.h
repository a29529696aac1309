// The days of a month as the month view lays them out, in weeks from Monday to Sunday, each
// week with its ISO 8601 number, and the moves from one chosen day to another.
#pragma once

#include <chrono>
#include <optional>

namespace tsrdesk::shell {

// The Monday of the week that holds `day`.
[[nodiscard]] std::chrono::local_days monday_of(std::chrono::local_days day);

// The week that holds `day` as ISO 8601 numbers it: weeks run from Monday, and week 1 of a
// year is the one that holds its first Thursday, so that 29 December may lie in week 1 of the
// next year and 3 January in week 53 of the last.
struct IsoWeek {
    int year;
    int number;  // 1 to 53
    friend bool operator==(const IsoWeek&, const IsoWeek&) = default;
};
[[nodiscard]] IsoWeek iso_week(std::chrono::local_days day);

// The weeks that hold a day of the month: from the Monday on or before its first day, 4 to 6.
struct MonthWeeks {
    std::chrono::local_days first_monday;
    int count;
};
[[nodiscard]] MonthWeeks weeks_of(std::chrono::year_month month);

enum class DayMove {
    PreviousDay,
    NextDay,
    PreviousWeek,
    NextWeek,
    PreviousMonth,
    NextMonth,
    PreviousYear,
    NextYear,
};

// `day` moved: by one day or seven; to the same day of the month before or after (or of the
// year before or after), lowered to that month's length (31 March, PgUp: 28 or 29 February).
// Nothing when the day moved to lies outside the book's years.
[[nodiscard]] std::optional<std::chrono::year_month_day> moved(std::chrono::year_month_day day,
                                                               DayMove move);

}  // namespace tsrdesk::shell
