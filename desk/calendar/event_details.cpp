// Ends, reminders, exceptions and end days of events, each placed in local time.
#include "desk/calendar/event_details.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "desk/book/details.h"

namespace tsrdesk::calendar {

using namespace std::chrono;

namespace {

year_month_day date_of(const icaltimetype& t) {
    return year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                          day{static_cast<unsigned>(t.day)}};
}

// The local moment of `time`, which stands in the zone it names, or for a floating time in
// `fallback`'s zone (a floating UNTIL of a zoned start); nothing when it cannot be placed.
std::optional<book::Moment> placed(EventTime time, const EventTime& fallback,
                                   const LocalZone& local) {
    if (time.zone == nullptr && !time.zone_unknown && !time.wall.is_date) time.zone = fallback.zone;
    return local_moment(time, local);
}

std::string minutes_text(minutes m) {
    return book::format_duration(m);
}

}  // namespace

book::Parsed<minutes> event_length(const CalendarEvent& event, const PlacedStart& start,
                                   const LocalZone& local) {
    icalcomponent* ev = event.event;
    std::optional<minutes> length;
    std::optional<EventTime> end;
    if (icalproperty* dtend = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY))
        end = read_event_time(dtend, icalproperty_get_dtend(dtend), event.calendar);
    else if (!event.plain_end.empty())
        end = read_plain_event_time(event.plain_end, event.calendar);
    if (end && start.time.wall.is_date) {
        // An all-day event ends at the start of its DTEND's day.
        if (end->wall.is_date || is_true_date(*end))
            length = duration_cast<minutes>(local_days{date_of(end->wall)} -
                                            local_days{date_of(start.time.wall)});
    } else if (end) {
        const std::optional<std::time_t> end_instant = instant_of(*end);
        if (start.instant && end_instant) {
            length = duration_cast<minutes>(seconds{*end_instant - *start.instant});
        } else if (const auto end_local = local_moment(*end, local)) {
            length = *end_local - start.local;
        }
    } else if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
        length =
            duration_cast<minutes>(seconds{icaldurationtype_as_int(icalproperty_get_duration(p))});
    }
    if (!length || length->count() <= 0) return minutes{0};
    if (start.time.wall.is_date) {
        // Whole days: what a date-time end or a duration in hours gives is rounded up.
        *length = ceil<days>(*length);
        if (*length == days{1}) return minutes{0};
    }
    if (*length > book::kLongestLength)
        return book::Parsed<minutes>::refused("it lasts " + minutes_text(*length) +
                                              "; the book holds appointments of at most 366 days");
    return *length;
}

book::Parsed<std::optional<minutes>> event_reminder(icalcomponent* event, icalcomponent* calendar,
                                                    const PlacedStart& start, minutes length,
                                                    const LocalZone& local) {
    using Result = book::Parsed<std::optional<minutes>>;
    std::optional<minutes> earliest;
    for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
         alarm != nullptr; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        // An alarm whose ACTION is NONE (RFC 9074) does nothing.
        if (icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY))
            if (const char* value = icalproperty_get_value_as_string(action);
                value && strcasecmp(value, "NONE") == 0)
                continue;
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (trigger == nullptr) continue;  // none, or one libical could not read
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        std::optional<minutes> lead;
        if (icaltime_is_null_time(t.time)) {
            // Seconds round towards the earlier alarm.
            const seconds offset{icaldurationtype_as_int(t.duration)};
            icalparameter* related =
                icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            const bool from_end = related && icalparameter_get_related(related) == ICAL_RELATED_END;
            lead = -floor<minutes>(offset) - (from_end ? length : minutes{0});
        } else {
            const EventTime at = read_event_time(trigger, t.time, calendar);
            if (const auto moment = placed(at, start.time, local)) lead = start.local - *moment;
        }
        if (lead && (!earliest || *lead > *earliest)) earliest = lead;
    }
    if (earliest && (*earliest > book::kEarliestReminder || *earliest < -book::kLatestReminder)) {
        const bool before = earliest->count() >= 0;
        return Result::refused("its reminder (VALARM) rings " +
                               minutes_text(before ? *earliest : -*earliest) +
                               (before ? " before" : " after") +
                               " it starts; the book rings from 28 days before a start to 23h59m "
                               "after it");
    }
    return Result{earliest};
}

std::vector<year_month_day> left_out_days(icalcomponent* event, icalcomponent* calendar,
                                          const LocalZone& local, days shift) {
    std::vector<year_month_day> out;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const EventTime time = read_event_time(p, icalproperty_get_exdate(p), calendar);
        if (time.wall.is_date) {
            out.push_back(year_month_day{local_days{date_of(time.wall)} + shift});
        } else if (const auto moment = local_moment(time, local)) {
            out.push_back(year_month_day{floor<days>(*moment)});
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

year_month_day until_day(const icaltimetype& until, const PlacedStart& start,
                         const LocalZone& local, days shift) {
    if (until.is_date) return year_month_day{local_days{date_of(until)} + shift};
    EventTime end;
    end.wall = until;
    if (icaltime_is_utc(until)) {
        end.zone = icaltimezone_get_utc_timezone();
        end.zone_name = "UTC";
    }
    const std::optional<book::Moment> moment = placed(end, start.time, local);
    if (!moment) return year_month_day{local_days{date_of(until)} + shift};
    // The last start at or before UNTIL: on its day when the start's time of day has come by
    // then, else on the day before.
    const local_days day = floor<days>(*moment);
    const minutes time_of_day = start.local - floor<days>(start.local);
    return year_month_day{*moment - day >= time_of_day ? day : day - days{1}};
}

}  // namespace tsrdesk::calendar
