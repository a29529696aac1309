// An iCalendar file as libical reads it, one event at a time, with the lines that libical
// found fault with.
#pragma once

#include <functional>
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
    icalcomponent* calendar;  // the VCALENDAR that holds it, with the VTIMEZONEs read so far
    int line;                 // of its BEGIN:VEVENT
    // libical's complaints about the event's own properties, in the order of the file.
    std::vector<LibicalComplaint> complaints;
    // The event's DTEND line when it is in the plain form that libical is not given
    // (changes_nothing_read); empty otherwise.
    std::string plain_end{};
};

// What is wrong with each VTIMEZONE that has a fault of its own, by the component.
using ZoneFaults = std::unordered_map<const icalcomponent*, std::string>;

// libical is lenient where RFC 5545 is: folded lines, CRLF or LF, X- and unknown properties
// and components. Everything else that it cannot read is either a fault of the file (a line
// that is no property, a component never ended, text outside VCALENDAR, a broken VTIMEZONE)
// or of one event (kept in its complaints). Faults elsewhere, in parts that the book takes
// nothing from (to-dos, alarms, the calendar's own properties), are passed over.
//
// The file is read as a stream: each component of a VCALENDAR is read by libical on its own
// and, unless it is a VTIMEZONE (which the calendar keeps) or changes an occurrence of another
// event, freed once it has been looked at. So a calendar of any size takes the memory of one
// event, not of a tree of them all.
class IcsDocument {
  public:
    using EventHandler = std::function<void(const CalendarEvent&)>;

    // `text` must outlive the document.
    IcsDocument(std::string_view text, std::string name);
    IcsDocument(const IcsDocument&) = delete;
    IcsDocument& operator=(const IcsDocument&) = delete;

    // Reads the whole text once, giving each VEVENT of a VCALENDAR to `on_event` in the order
    // of the file as soon as libical has read it; the event lives until `on_event` returns.
    // Then throws CalendarError "NAME:LINE: what is wrong" for a fault of the file, the first
    // in the file.
    void read(const EventHandler& on_event);

    // Whether an event was given to `on_event` before a VTIMEZONE of its calendar that the file
    // holds after it: a TZID of that event may mean that zone, which it did not yet know.
    [[nodiscard]] bool zones_came_late() const { return zones_came_late_; }
    // The VEVENTs read so far that change an occurrence of another (RECURRENCE-ID and UID), in
    // the order of the file; they stay as long as the document.
    [[nodiscard]] const std::vector<CalendarEvent>& changing_events() const {
        return changing_events_;
    }
    // After read: gives each VEVENT to `on_event` again, read anew from the text, with every
    // VTIMEZONE of its calendar at hand.
    void read_events_again(const EventHandler& on_event);

    // What is wrong with a zone of the file whose TZOFFSETFROM or TZOFFSETTO is no UTC offset
    // ("TZOFFSETTO:+9999 on line 7 is no UTC offset: its hours go from 00 to 23"); nothing for a
    // sound zone or one that libical knows by name.
    [[nodiscard]] std::optional<std::string> zone_fault(icaltimezone* zone) const;

  private:
    class Reading;

    std::string_view text_;
    std::string name_;
    // Each VCALENDAR of the file in turn, with its VTIMEZONEs: what TZIDs are looked up in.
    std::vector<ComponentPtr> calendars_;
    // Components kept for the events in them that change occurrences of others.
    std::vector<ComponentPtr> kept_;
    std::vector<CalendarEvent> changing_events_;
    ZoneFaults zone_faults_;  // by VTIMEZONE
    bool zones_came_late_ = false;
};

}  // namespace tsrdesk::calendar
