// The book's repeat rules as iCalendar RRULEs, both ways.
//
//   daily           FREQ=DAILY
//   except-fri-sat  FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH
//   weekly          FREQ=WEEKLY
//   monthly         FREQ=MONTHLY
//   yearly          FREQ=YEARLY
#pragma once

#include <chrono>

#include "desk/book/appointment.h"
#include "desk/book/parsed.h"
#include "desk/calendar/libical_handles.h"

namespace tsrdesk::calendar {

// The X- property by which an export marks an event whose RRULE calendar programs repeat
// otherwise than the book (see calendars_repeat_otherwise); its value is the book's rule name.
inline constexpr const char* kBookRepeatProperty = "X-TSRDESK-REPEAT";

// The book's rule that `rule` means for an event starting on `start` (in its own zone), or
// why the book has none: a count or an end (COUNT, UNTIL), an INTERVAL above 1, a frequency
// below a day, or BY parts other than the ones that restate the start (BYDAY of its own
// weekday, BYMONTHDAY of its day, BYMONTH of its month) or make daily except Friday and
// Saturday (BYDAY=SU,MO,TU,WE,TH with FREQ=WEEKLY or DAILY).
book::Parsed<book::Repeat> repeat_of_rule(const icalrecurrencetype& rule,
                                          std::chrono::year_month_day start);

// The RRULE of a repeating rule.
icalrecurrencetype rule_of_repeat(book::Repeat repeat);

// Whether calendar programs repeat `repeat` from `date` otherwise than the book: they leave
// out the months without the 29th to 31st and the years without 29 February, where the book
// rings on the last day of the month and keeps that day from then on.
bool calendars_repeat_otherwise(book::Repeat repeat, std::chrono::year_month_day date);

}  // namespace tsrdesk::calendar
