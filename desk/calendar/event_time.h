// A date-time property of an event (DTSTART, EXDATE, ...) with the zone it is written in.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "desk/book/appointment.h"
#include "desk/calendar/libical_handles.h"
#include "desk/calendar/local_zone.h"

namespace tsrdesk::calendar {

struct EventTime {
    icaltimetype wall{};           // the date and time as written
    icaltimezone* zone = nullptr;  // nullptr for a floating time or a date
    std::string zone_name;         // the TZID, or "UTC"; empty for a floating time or TZID=""
    bool zone_unknown = false;     // a TZID that neither the file nor libical defines, or ""
};

// `value` is the property's date-time; a TZID parameter is looked up in the VTIMEZONEs of
// `calendar`, then among the zones libical knows by name (as America/New_York).
EventTime read_event_time(icalproperty* property, icaltimetype value, icalcomponent* calendar);

// The same for a property line in the plain form that changes_nothing_read takes, as
// "DTEND;TZID=Europe/Berlin:20261224T103000" or "DTEND:20261224T093000Z", which libical was
// not given.
EventTime read_plain_event_time(std::string_view line, icalcomponent* calendar);

// "2026-12-24 09:30 America/New_York", "2026-12-24 14:30 UTC", "2026-12-24 09:30" (floating)
// or "2026-12-24 (all day)", as the file gives it.
std::string describe(const EventTime& time);

// Whether the date as written is a true calendar date and the time a time of day.
bool is_true_date(const EventTime& time);

// An instant as a UTC date-time of libical's, as icaltime_from_timet_with_zone(t, 0, UTC)
// gives it, without the C library's time conversion (which takes a lock on the zone each
// time): the times of zones are looked up by the hundred thousand in a large calendar.
icaltimetype utc_time_of(std::time_t t);

// The instant of a time in a zone; nothing for a floating time.
std::optional<std::time_t> instant_of(const EventTime& time);

// The local minute of a time (a date is its midnight); the floating time as it stands.
// Nothing when it is no true date or the zone is unknown.
std::optional<book::Moment> local_moment(const EventTime& time, const LocalZone& local);
// The same for a time whose instant_of is known already.
std::optional<book::Moment> local_moment(const EventTime& time, const LocalZone& local,
                                         const std::optional<std::time_t>& instant);

}  // namespace tsrdesk::calendar
