// `tsrdesk export`'s work: the book as an iCalendar file.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "desk/book/book.h"

namespace tsrdesk::calendar {

// The book as RFC 5545 iCalendar text (CRLF lines, folded at 75 octets): VERSION, PRODID,
// and one VEVENT per appointment with a stable UID (event_uid), DTSTAMP `stamp` (in UTC),
// DTSTART, SUMMARY and, for a repeating one, its RRULE (see repeat_rule.h).
//
// DTSTART is a floating local time, without a zone: an appointment rings when the PC's clock,
// which knows no zone, shows its date and time, wherever the desk runs and whether summer
// time is on or not. Calendar programs show a floating time as that time in their own zone,
// which is what the book means; read_calendar takes it back as it stands.
std::string write_calendar(const book::Book& book, std::time_t stamp);

// The same text handed to `write` piece by piece as it is made, so that a large book's never
// stands in memory whole.
using CalendarSink = std::function<void(std::string_view)>;
void write_calendar(const book::Book& book, std::time_t stamp, const CalendarSink& write);

}  // namespace tsrdesk::calendar
