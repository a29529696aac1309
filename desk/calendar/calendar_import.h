// `tsrdesk import`'s work on text in memory: the appointments of an iCalendar file, and the
// events the book cannot hold with the reason for each.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "desk/book/book.h"
#include "desk/calendar/event_import.h"

namespace tsrdesk::calendar {

struct CalendarImport {
    std::size_t events = 0;                       // the VEVENTs of the file
    std::vector<book::Appointment> appointments;  // of the events the book can hold, in order
    std::vector<EventOutcome> refused;            // the others, each with its reason
};

// Reads `text`, an iCalendar file called `name` in messages. Times become local time as TZ
// says now; `now` decides which exceptions of repeating events have passed. Throws
// CalendarError "NAME:LINE: what is wrong" when the text is not an iCalendar file that
// libical can read (see IcsDocument). Any bytes are a valid input: nothing else is thrown.
CalendarImport read_calendar(std::string_view text, const std::string& name, std::time_t now);

struct MergeOutcome {
    std::vector<book::Appointment> added;  // in time order
    std::vector<book::Appointment> already_there;
};

// Adds to `book` the appointments it does not hold yet. An appointment equal to one of the
// book (date, time, rule, details and text; what has rung aside) is not added again but listed;
// each one of the book matches once, so importing the same file twice adds nothing the second time,
// while a file holding an appointment twice gives an empty book both. Takes `incoming` by value, so
// that a caller done with its list moves it in and the appointments are not held twice over.
MergeOutcome merge_into(book::Book& book, std::vector<book::Appointment> incoming);

}  // namespace tsrdesk::calendar
