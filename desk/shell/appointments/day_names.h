// How the desk's panels name a day, a time and a repeat rule: "Mon 03 Jun 1991" in the
// language of the status line, "09:30", "weekly".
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
// The rule as a panel names it beside an appointment: nothing for a once appointment.
[[nodiscard]] std::string_view rule_label(book::Repeat repeat);

}  // namespace tsrdesk::shell
