// The month view: a calendar month with its ISO week numbers and the days that hold
// appointments marked, moved through by day, week, month and year, and the chosen day's
// appointments beside it.
#pragma once

namespace tsrdesk::shell {

class Desk;

// Opens on today; returns when the person goes back.
void run_month_view(Desk& desk);

}  // namespace tsrdesk::shell
