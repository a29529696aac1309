// What an event gives an appointment beyond its start and rule: how long it lasts (DTEND or
// DURATION), its reminder (VALARM), the days it leaves out (EXDATE) and the day its rule
// ends (UNTIL), each in local time as the book holds it.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include "desk/book/appointment.h"
#include "desk/book/parsed.h"
#include "desk/calendar/event_time.h"
#include "desk/calendar/ics_document.h"
#include "desk/calendar/local_zone.h"

namespace tsrdesk::calendar {

// The start of an event as the importer has placed it.
struct PlacedStart {
    const EventTime& time;               // as the file gives it
    std::optional<std::time_t> instant;  // nothing for a floating time or a date
    book::Moment local;                  // in local time (midnight for a date)
};

// How long each occurrence lasts: DTEND minus DTSTART (whole days for an all-day event, whose
// DTEND is the day after its last), or DURATION; 0 when neither is given (an all-day event
// then lasts its day) or the end lies before the start. Refused beyond kLongestLength.
book::Parsed<std::chrono::minutes> event_length(const CalendarEvent& event,
                                                const PlacedStart& start, const LocalZone& local);

// How long before the start the event's earliest reminder rings (a VALARM's TRIGGER, relative
// to the start or the end, or at a date-time); nothing without a VALARM that has a TRIGGER.
// Refused when it lies beyond what the book rings (kEarliestReminder, kLatestReminder).
book::Parsed<std::optional<std::chrono::minutes>> event_reminder(icalcomponent* event,
                                                                 icalcomponent* calendar,
                                                                 const PlacedStart& start,
                                                                 std::chrono::minutes length,
                                                                 const LocalZone& local);

// The local days of the occurrences that EXDATEs leave out. A date (of an all-day event) is
// the day as it stands; `shift` is how many days the zone moves the event's days in local time.
std::vector<std::chrono::year_month_day> left_out_days(icalcomponent* event,
                                                       icalcomponent* calendar,
                                                       const LocalZone& local,
                                                       std::chrono::days shift);

// The last local day on which the rule may make an occurrence, by its UNTIL: the day of the
// last start at or before UNTIL. `start` says the zone and local time of day of the starts.
std::chrono::year_month_day until_day(const icaltimetype& until, const PlacedStart& start,
                                      const LocalZone& local, std::chrono::days shift);

}  // namespace tsrdesk::calendar
