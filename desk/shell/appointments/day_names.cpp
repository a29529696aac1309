// Day headings, times and rule labels of the panels.
#include "desk/shell/appointments/day_names.h"

#include "desk/book/details.h"

namespace tsrdesk::shell {

namespace {

using namespace std::chrono;

std::string two_digits(unsigned v) {
    return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
}

}  // namespace

std::string day_heading(const NameTables& names, year_month_day date) {
    const unsigned weekday = std::chrono::weekday{sys_days{date}}.c_encoding();
    std::string day = names.days.substr(weekday * 3, 3);
    while (day.ends_with(' '))
        day.pop_back();
    return day + " " + two_digits(unsigned(date.day())) + " " +
           names.months.substr((unsigned(date.month()) - 1) * 3, 3) + " " +
           std::to_string(int(date.year()));
}

std::string time_of_day(book::Moment when) {
    const auto minute = (when - floor<days>(when)).count();
    return two_digits(static_cast<unsigned>(minute / 60)) + ":" +
           two_digits(static_cast<unsigned>(minute % 60));
}

std::string time_label(const book::Appointment& a, book::Moment when) {
    return a.all_day ? "all day" : time_of_day(when);
}

std::string rule_label(const book::Appointment& a) {
    if (a.repeat == book::Repeat::Weekly && a.days != 0) return book::format_weekdays(a.days);
    switch (a.repeat) {
        case book::Repeat::Once:
            return "";
        case book::Repeat::Daily:
            return "daily";
        case book::Repeat::ExceptFriSat:
            return "Sun to Thu";
        case book::Repeat::Weekly:
            return "weekly";
        case book::Repeat::Monthly:
            return "monthly";
        case book::Repeat::Yearly:
            return "yearly";
    }
    return "";
}

}  // namespace tsrdesk::shell
