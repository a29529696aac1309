// One VEVENT made an appointment of the book, or the reason why the book cannot hold it.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desk/book/appointment.h"
#include "desk/calendar/ics_document.h"
#include "desk/calendar/local_zone.h"
#include "desk/calendar/zone_gaps.h"

namespace tsrdesk::calendar {

// The local starts of the occurrences that other VEVENTs change (by RECURRENCE-ID), by UID.
using ChangedOccurrences = std::unordered_map<std::string, std::vector<book::Moment>>;

struct EventContext {
    LocalZone& local;
    ZoneGaps& gaps;
    std::time_t now;
    book::Moment local_now;
    const ChangedOccurrences& changed;
    const IcsDocument& document;
    // The UIDs of the repeating events of the file.
    const std::unordered_set<std::string>& series;
};

struct EventOutcome {
    int line;           // of its BEGIN:VEVENT
    std::string label;  // "SUMMARY" and the start as the file gives them
    std::optional<book::Appointment> appointment;
    // Why the book cannot hold it, when there is no appointment; empty too for a cancelled
    // occurrence of a repeating event of the file, which is a left-out day of that event.
    std::string refusal;
};

// The appointment of an event: its SUMMARY as the text, its start in local time (a date: all
// day), its DTEND or DURATION as its length, its earliest VALARM as its reminder, its RRULE as
// a repeat rule with weekdays, COUNT and UNTIL, its EXDATEs and the occurrences that other
// VEVENTs change as left-out days. Refused: events libical could not read whole, cancelled
// ones, events without a start or text, starts outside the book's years or in a zone whose
// offsets are none, texts the PC cannot show, RRULEs without a rule of the book, extra dates
// to come (RDATE), reminders and lengths beyond the book's, and repeating events whose local
// day or time would not stay as the book holds it.
EventOutcome import_event(const CalendarEvent& event, EventContext& context);

}  // namespace tsrdesk::calendar
