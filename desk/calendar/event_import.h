// One VEVENT made an appointment of the book, or the reason why the book cannot hold it.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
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
};

struct EventOutcome {
    int line;           // of its BEGIN:VEVENT
    std::string label;  // "SUMMARY" and the start as the file gives them
    std::optional<book::Appointment> appointment;
    std::string refusal;  // why the book cannot hold it, when there is no appointment
};

// The appointment of an event: its SUMMARY as the text, its start in local time, its RRULE
// as a repeat rule. Refused: events libical could not read whole, cancelled ones, events
// without a start or text, all-day events, starts outside the book's years or in a zone whose
// offsets are none, texts the popup cannot show, RRULEs without a rule of the book,
// exceptions to come (EXDATE, RDATE, changed occurrences), and repeating events whose local
// day or time would not stay as the book holds it. Exceptions that have passed change nothing
// that will ring and are left out.
EventOutcome import_event(const CalendarEvent& event, EventContext& context);

}  // namespace tsrdesk::calendar
