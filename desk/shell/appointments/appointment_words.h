// An appointment as the desk's lists and panels name it in few words: its time with its end,
// its rule with its weekdays, and its other details for the hint row.
#pragma once

#include <string>

#include "desk/book/appointment.h"

namespace tsrdesk::shell {

// The time of day at which an occurrence of the timed `a` ends.
book::TimeOfDay end_time(const book::Appointment& a);

// "09:30", "09:30-10:30", "23:00 +1d2h" (a length beyond a day), "all day", "all day 3d".
std::string time_words(const book::Appointment& a);

// The rule's name, or for a weekly one on chosen days those days: "tu,th".
std::string repeat_words(const book::Appointment& a);

// The details a row has no room for, in words: "mo,tu,we, 10 times, until 2027-03-01, 2 days
// left out, reminder 10m before"; empty when there are none.
std::string detail_words(const book::Appointment& a);

}  // namespace tsrdesk::shell
