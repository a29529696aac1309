// Pairing libical's faults with the lines they were found on, component by component.
#include "desk/calendar/component_faults.h"

#include "desk/book/shown_text.h"

namespace tsrdesk::calendar {

namespace {

icalparameter_xlicerrortype fault_type(icalproperty* fault) {
    icalparameter* type = icalproperty_get_first_parameter(fault, ICAL_XLICERRORTYPE_PARAMETER);
    return type ? icalparameter_get_xlicerrortype(type) : ICAL_XLICERRORTYPE_NONE;
}

// Whether libical always marks the line of a fault of this type as faulty: it stops reading
// the line there. Faults in parameters are marked only when the value fails too.
bool marks_its_line(icalparameter_xlicerrortype type) {
    return type == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR ||
           type == ICAL_XLICERRORTYPE_PROPERTYPARSEERROR ||
           type == ICAL_XLICERRORTYPE_VALUEPARSEERROR;
}

// Whether the RRULEs of a part of a VTIMEZONE repeat yearly, as every zone's changes do. A rule
// repeating every second would have libical expand it for ever.
bool yearly_changes_only(icalcomponent* part) {
    for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY))
        if (icalproperty_get_rrule(p).freq != ICAL_YEARLY_RECURRENCE) return false;
    return true;
}

// Walks the finished tree in pre-order, pairing faults with lines and sorting them into faults
// of the file, faults of an event, and faults in parts that the book takes nothing from.
class FaultSorter {
  public:
    FaultSorter(const std::vector<ComponentLines>& lines, ComponentFindings& found)
        : lines_(lines),
          file_faults_(found.file_faults),
          events_(found.events),
          zone_faults_(found.zone_faults) {}

    // `calendar` is the VCALENDAR when it is c's parent.
    void visit(icalcomponent* c, icalcomponent* calendar, bool in_timezone, bool in_unknown) {
        const std::size_t index = next_index_++;
        const ComponentLines* known = index < lines_.size() ? &lines_[index] : nullptr;
        const int begin_line = known ? known->begin_line : 0;
        const icalcomponent_kind kind = icalcomponent_isa(c);
        const bool is_event = kind == ICAL_VEVENT_COMPONENT && calendar != nullptr;
        in_timezone = in_timezone || kind == ICAL_VTIMEZONE_COMPONENT;
        const bool unknown = in_unknown || kind == ICAL_XLICINVALID_COMPONENT;
        std::vector<LibicalComplaint> complaints;
        bool name_fault_seen = kind != ICAL_XLICINVALID_COMPONENT;
        std::size_t next_line = 0;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
             p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
            const icalparameter_xlicerrortype type = fault_type(p);
            // An unknown component's first fault is its name, put there when it began; RFC
            // 5545 asks that unknown components be passed over.
            if (type == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR && !name_fault_seen) {
                name_fault_seen = true;
                continue;
            }
            LibicalComplaint complaint{
                begin_line, false, book::shown_text(text_of(icalproperty_get_xlicerror(p)), 200)};
            if (marks_its_line(type) && known && next_line < known->faulty_lines.size()) {
                complaint.line = known->faulty_lines[next_line++];
                complaint.exact = true;
            }
            if (type == ICAL_XLICERRORTYPE_PROPERTYPARSEERROR) continue;  // unknown property
            if (type == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR)
                file_faults_.push_back({complaint.line, complaint.message});
            else if (unknown)
                continue;
            else if (in_timezone)
                file_faults_.push_back({complaint.line, "in a VTIMEZONE: " + complaint.message});
            else if (is_event)
                complaints.push_back(std::move(complaint));
        }
        if (in_timezone && !yearly_changes_only(c))
            file_faults_.push_back(
                {begin_line,
                 "a VTIMEZONE whose changes repeat other than yearly; tsrdesk reads "
                 "time zones whose RRULEs are FREQ=YEARLY"});
        if (is_event) events_.push_back({c, calendar, begin_line, std::move(complaints)});
        if (kind == ICAL_VTIMEZONE_COMPONENT && known && known->zone_fault)
            zone_faults_.emplace(c, *known->zone_fault);
        icalcomponent* children_calendar = kind == ICAL_VCALENDAR_COMPONENT ? c : nullptr;
        // Faults inside an event's alarms are not the event's: the book takes no alarms.
        for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT);
             child != nullptr; child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            visit(child, children_calendar, in_timezone, unknown);
    }

  private:
    const std::vector<ComponentLines>& lines_;
    std::vector<FileFault>& file_faults_;
    std::vector<CalendarEvent>& events_;
    ZoneFaults& zone_faults_;
    std::size_t next_index_ = 0;
};

}  // namespace

void sort_faults(icalcomponent* component, icalcomponent* calendar, bool unknown,
                 const std::vector<ComponentLines>& lines, ComponentFindings& found) {
    FaultSorter(lines, found).visit(component, calendar, false, unknown);
}

}  // namespace tsrdesk::calendar
