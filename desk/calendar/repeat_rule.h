// The book's repeat rules as iCalendar RRULEs, both ways.
//
//   daily           FREQ=DAILY
//   except-fri-sat  FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH
//   weekly          FREQ=WEEKLY
//   ;days=tu,th     FREQ=WEEKLY;BYDAY=TU,TH
//   monthly         FREQ=MONTHLY
//   yearly          FREQ=YEARLY
//   ;count=10       ;COUNT=10
//   ;until=DAY      ;UNTIL= that day (at the appointment's time, or the day for an all-day one)
#pragma once

#include <chrono>
#include <optional>

#include "desk/book/appointment.h"
#include "desk/book/parsed.h"
#include "desk/calendar/libical_handles.h"

namespace tsrdesk::calendar {

// The X- property by which an export marks an event whose RRULE calendar programs repeat
// otherwise than the book (see calendars_repeat_otherwise); its value is the book's rule name.
inline constexpr const char* kBookRepeatProperty = "X-TSRDESK-REPEAT";

// What an RRULE gives an appointment.
struct RuleOfEvent {
    book::Repeat repeat = book::Repeat::Once;
    book::Weekdays days = 0;            // weekly on these weekdays; 0: the start's
    int count = 0;                      // COUNT, or 0
    std::optional<icaltimetype> until;  // UNTIL as the file gives it
};

// The book's rule that `rule` means for an event starting on `start` (in its own zone), or
// why the book has none: an INTERVAL above 1, a frequency below a day, a COUNT above what the
// book counts, or BY parts other than the ones that restate the start (BYDAY of its own
// weekday, BYMONTHDAY of its day, BYMONTH of its month), name weekdays (BYDAY with FREQ=WEEKLY
// or DAILY: daily except Friday and Saturday for SU,MO,TU,WE,TH, else weekly on those days).
book::Parsed<RuleOfEvent> repeat_of_rule(const icalrecurrencetype& rule,
                                         std::chrono::year_month_day start);

// The RRULE of a repeating appointment: its rule, weekdays, count and end day.
icalrecurrencetype rule_of_repeat(const book::Appointment& a);

// Whether calendar programs repeat `repeat` from `date` otherwise than the book: they leave
// out the months without the 29th to 31st and the years without 29 February, where the book
// rings on the last day of the month and keeps that day from then on.
bool calendars_repeat_otherwise(book::Repeat repeat, std::chrono::year_month_day date);

}  // namespace tsrdesk::calendar
