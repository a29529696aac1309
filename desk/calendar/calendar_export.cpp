// VEVENTs built with libical and written by it.
#include "desk/calendar/calendar_export.h"

#include <map>

#include "desk/book/fields.h"
#include "desk/calendar/event_uid.h"
#include "desk/calendar/libical_handles.h"
#include "desk/calendar/repeat_rule.h"

namespace tsrdesk::calendar {

namespace {

icaltimetype floating_time(const book::Appointment& a) {
    icaltimetype t = icaltime_null_time();
    t.year = int(a.date.year());
    t.month = static_cast<int>(unsigned(a.date.month()));
    t.day = static_cast<int>(unsigned(a.date.day()));
    t.hour = a.time.hour;
    t.minute = a.time.minute;
    return t;
}

icalcomponent* event_of(const book::Appointment& a, const std::string& uid, icaltimetype stamp) {
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstart(floating_time(a)));
    icalcomponent_add_property(event, icalproperty_new_summary(a.text.c_str()));
    if (a.repeat != book::Repeat::Once) {
        icalcomponent_add_property(event, icalproperty_new_rrule(rule_of_repeat(a.repeat)));
        if (calendars_repeat_otherwise(a.repeat, a.date)) {
            const std::string rule(book::repeat_name(a.repeat));
            icalproperty* mark = icalproperty_new_x(rule.c_str());
            icalproperty_set_x_name(mark, kBookRepeatProperty);
            icalcomponent_add_property(event, mark);
        }
    }
    return event;
}

}  // namespace

std::string write_calendar(const book::Book& book, std::time_t stamp) {
    const ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//tsrdesk//appointment book//EN"));
    const icaltimetype utc_stamp =
        icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
    std::map<std::string, int> copies;
    for (const book::Appointment& a : book.appointments()) {
        const int copy = ++copies[event_uid(a, 1)];
        icalcomponent_add_component(calendar.get(), event_of(a, event_uid(a, copy), utc_stamp));
    }
    return take_libical_string(icalcomponent_as_ical_string_r(calendar.get()));
}

}  // namespace tsrdesk::calendar
