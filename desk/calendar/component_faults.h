// libical's faults in a finished component, paired with the lines of the file they were found
// on and sorted into faults of the file, of an event, and of parts the book takes nothing from.
//
// libical reports a fault by an X-LIC-ERROR property in the component being read, without a
// line number. The parser is therefore fed one content line at a time: its state after each
// line says when a component began or ended and when the line just read was at fault. The
// n-th BEGIN within a component is the n-th component of its finished tree in pre-order, so a
// component's faults in tree order pair with the faulty lines seen while it was open.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desk/calendar/ics_document.h"

namespace tsrdesk::calendar {

// What the line-by-line feeding learnt about one component.
struct ComponentLines {
    int begin_line = 0;
    std::vector<int> faulty_lines;
    std::optional<std::string> zone_fault;  // of a VTIMEZONE: an offset that is none
};

struct FileFault {
    int line;
    std::string message;
};

struct ComponentFindings {
    std::vector<FileFault> file_faults;  // in the order of the walk
    std::vector<CalendarEvent> events;   // the VEVENTs of a VCALENDAR among them, in order
    ZoneFaults zone_faults;
};

// Walks `component` and every component it holds in pre-order; `lines` has what was learnt of
// each, in the order of their BEGIN lines, the component's own first. `calendar` is the
// VCALENDAR that holds `component` (its events are events of the book), or nullptr;
// `unknown` says that it stands inside a component RFC 5545 asks to be passed over.
void sort_faults(icalcomponent* component, icalcomponent* calendar, bool unknown,
                 const std::vector<ComponentLines>& lines, ComponentFindings& found);

}  // namespace tsrdesk::calendar
