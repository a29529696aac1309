// An iCalendar file as libical reads it, with the lines that libical found fault with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desk/calendar/libical_handles.h"

namespace tsrdesk::calendar {

// What libical said about one line of the file.
struct LibicalComplaint {
    int line;
    // False when libical does not tell the line: `line` is then where the component holding
    // the fault begins.
    bool exact;
    std::string message;
};

struct CalendarEvent {
    icalcomponent* event;     // a VEVENT
    icalcomponent* calendar;  // the VCALENDAR that holds it
    int line;                 // of its BEGIN:VEVENT
    // libical's complaints about the event's own properties, in the order of the file.
    std::vector<LibicalComplaint> complaints;
};

// What is wrong with each VTIMEZONE that has a fault of its own, by the component.
using ZoneFaults = std::unordered_map<const icalcomponent*, std::string>;

// libical is lenient where RFC 5545 is: folded lines, CRLF or LF, X- and unknown properties
// and components. Everything else that it cannot read is either a fault of the file (a line
// that is no property, a component never ended, text outside VCALENDAR, a broken VTIMEZONE)
// or of one event (kept in its complaints). Faults elsewhere, in parts that the book takes
// nothing from (to-dos, alarms, the calendar's own properties), are passed over.
class IcsDocument {
  public:
    // Throws CalendarError "NAME:LINE: what is wrong" for a fault of the file.
    static IcsDocument parse(std::string_view text, const std::string& name);

    // The VEVENTs of every VCALENDAR, in the order of the file.
    [[nodiscard]] const std::vector<CalendarEvent>& events() const { return events_; }

    // What is wrong with a zone of the file whose TZOFFSETFROM or TZOFFSETTO is no UTC offset
    // ("TZOFFSETTO:+9999 on line 7 is no UTC offset: its hours go from 00 to 23"); nothing for a
    // sound zone or one that libical knows by name.
    [[nodiscard]] std::optional<std::string> zone_fault(icaltimezone* zone) const;

  private:
    IcsDocument() = default;
    std::vector<ComponentPtr> calendars_;
    std::vector<CalendarEvent> events_;
    ZoneFaults zone_faults_;  // by VTIMEZONE
};

}  // namespace tsrdesk::calendar
