// Time zones of event times: the file's VTIMEZONEs first, then libical's zones by name.
#include "desk/calendar/event_time.h"

#include <cstdio>
#include <vector>

#include "desk/book/shown_text.h"

namespace tsrdesk::calendar {

using namespace std::chrono;

namespace {

// libical finds a zone it knows by reading the file of that name below the system's zone
// directory, so only names of the form Area/Location are passed on, never a path that
// climbs out of it.
bool is_zone_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '/' || c == '_' || c == '-' || c == '+';
        if (!ok) return false;
    }
    return true;
}

// A TZID such as "/example.org/2007_1/Europe/Berlin" names its zone at the end: its tails of
// up to three parts (America/Argentina/Salta) are tried, the longest first.
icaltimezone* known_zone(icalcomponent* calendar, const char* tzid) {
    if (calendar)
        if (icaltimezone* defined = icalcomponent_get_timezone(calendar, tzid)) return defined;
    const std::string_view name(tzid);
    if (is_zone_name(name)) return icaltimezone_get_builtin_timezone(tzid);
    std::vector<std::size_t> slashes;
    for (std::size_t at = name.rfind('/'); at != std::string_view::npos && slashes.size() < 3;
         at = at == 0 ? std::string_view::npos : name.rfind('/', at - 1))
        slashes.push_back(at);
    for (auto at = slashes.rbegin(); at != slashes.rend(); ++at) {
        const std::string tail(name.substr(*at + 1));
        if (is_zone_name(tail))
            if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tail.c_str())) return zone;
    }
    return nullptr;
}

// The zone's offset from UTC at the instant `t`, in seconds.
int offset_at(icaltimezone* zone, std::time_t t) {
    icaltimetype utc = utc_time_of(t);
    int is_daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &is_daylight);
}

}  // namespace

icaltimetype utc_time_of(std::time_t t) {
    const sys_seconds instant{seconds{t}};
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{instant - day};
    icaltimetype utc = icaltime_null_time();
    utc.year = int(date.year());
    utc.month = static_cast<int>(unsigned(date.month()));
    utc.day = static_cast<int>(unsigned(date.day()));
    utc.hour = static_cast<int>(time.hours().count());
    utc.minute = static_cast<int>(time.minutes().count());
    utc.second = static_cast<int>(time.seconds().count());
    utc.zone = icaltimezone_get_utc_timezone();
    return utc;
}

EventTime read_event_time(icalproperty* property, icaltimetype value, icalcomponent* calendar) {
    EventTime time;
    time.wall = value;
    if (value.is_date) return time;
    if (icaltime_is_utc(value)) {
        time.zone = icaltimezone_get_utc_timezone();
        time.zone_name = "UTC";
        return time;
    }
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!tzid) return time;
    // An empty TZID names no zone: the time is not floating, and no zone can be looked up.
    const char* name = icalparameter_get_tzid(tzid);
    if (name == nullptr || *name == '\0') {
        time.zone_unknown = true;
        return time;
    }
    time.zone_name = book::shown_text(name, 60);
    time.zone = known_zone(calendar, name);
    time.zone_unknown = time.zone == nullptr;
    return time;
}

EventTime read_plain_event_time(std::string_view line, icalcomponent* calendar) {
    EventTime time;
    const std::size_t colon = line.find(':');
    const std::string_view head = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    const bool utc = value.ends_with('Z');
    if (utc) value.remove_suffix(1);
    const auto number = [&](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            n = n * 10 + (value[i] - '0');
        return n;
    };
    icaltimetype& w = time.wall;
    w = icaltime_null_time();
    w.year = number(0, 4);
    w.month = number(4, 2);
    w.day = number(6, 2);
    w.hour = number(9, 2);
    w.minute = number(11, 2);
    w.second = number(13, 2);
    if (utc) {
        time.zone = icaltimezone_get_utc_timezone();
        time.zone_name = "UTC";
        return time;
    }
    if (const std::size_t tzid = head.find(";TZID="); tzid != std::string_view::npos) {
        const std::string name(head.substr(tzid + 6));
        time.zone_name = book::shown_text(name, 60);
        time.zone = known_zone(calendar, name.c_str());
        time.zone_unknown = time.zone == nullptr;
    }
    return time;
}

std::string describe(const EventTime& time) {
    char text[48];
    const icaltimetype& w = time.wall;
    if (w.is_date) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d (all day)", w.year, w.month, w.day);
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", w.year, w.month, w.day, w.hour,
                  w.minute);
    return time.zone_name.empty() ? std::string(text) : text + (" " + time.zone_name);
}

bool is_true_date(const EventTime& time) {
    const icaltimetype& w = time.wall;
    const year_month_day date{year{w.year}, month{static_cast<unsigned>(w.month)},
                              day{static_cast<unsigned>(w.day)}};
    return date.ok() && w.hour >= 0 && w.hour < 24 && w.minute >= 0 && w.minute < 60;
}

std::optional<std::time_t> instant_of(const EventTime& time) {
    if (time.zone == nullptr) return std::nullopt;
    // The wall time read as if it were UTC, then moved by each offset the zone has a day
    // before and a day after: a candidate whose offset is the one it was moved by shows that
    // wall time. Where the clocks repeat an hour both do, and the earlier is meant; where they
    // skip one neither does, and the offset before the change is meant (RFC 5545, 3.3.5).
    // libical alone reads both with the offset after the change.
    icaltimetype wall = time.wall;
    wall.zone = nullptr;
    constexpr std::time_t kDay = 24 * 60 * 60;
    const std::time_t as_if_utc = icaltime_as_timet(wall);
    const int before = offset_at(time.zone, as_if_utc - kDay);
    const int after = offset_at(time.zone, as_if_utc + kDay);
    std::optional<std::time_t> first;
    for (const int offset : {before, after}) {
        const std::time_t t = as_if_utc - offset;
        if (offset_at(time.zone, t) == offset && (!first || t < *first)) first = t;
    }
    return first ? *first : as_if_utc - before;
}

std::optional<book::Moment> local_moment(const EventTime& time, const LocalZone& local) {
    if (time.zone_unknown || !is_true_date(time)) return std::nullopt;
    return local_moment(time, local, instant_of(time));
}

std::optional<book::Moment> local_moment(const EventTime& time, const LocalZone& local,
                                         const std::optional<std::time_t>& instant) {
    if (time.zone_unknown || !is_true_date(time)) return std::nullopt;
    if (instant) return local.moment_at(*instant);
    const icaltimetype& w = time.wall;
    const year_month_day date{year{w.year}, month{static_cast<unsigned>(w.month)},
                              day{static_cast<unsigned>(w.day)}};
    const int hour = w.is_date ? 0 : w.hour, minute = w.is_date ? 0 : w.minute;
    return book::Moment{local_days{date}} + hours{hour} + minutes{minute};
}

}  // namespace tsrdesk::calendar
