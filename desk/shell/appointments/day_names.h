// How the desk's panels name a day, a time and a repeat rule: "Mon 03 Jun 1991" in the
// language of the status line, "09:30" or "all day", "weekly" or "tu,th".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "desk/book/appointment.h"
#include "desk/shell/calls/sysserv_calls.h"

namespace tsrdesk::shell {

// "Mon 03 Jun 1991", with sysserv's names of the days and months.
[[nodiscard]] std::string day_heading(const NameTables& names, std::chrono::year_month_day date);
// "HH:MM" of the moment's time of day.
[[nodiscard]] std::string time_of_day(book::Moment when);
// When an occurrence of `a` that starts at `when` comes, as a panel names it: "09:30", or "all
// day" for an all-day appointment.
[[nodiscard]] std::string time_label(const book::Appointment& a, book::Moment when);
// The rule as a panel names it beside an appointment: nothing for a once appointment, the
// weekdays of a weekly one on chosen days ("tu,th").
[[nodiscard]] std::string rule_label(const book::Appointment& a);

}  // namespace tsrdesk::shell
