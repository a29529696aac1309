// Whether a repeating event in another time zone rings at one local time of day.
#pragma once

#include <ctime>
#include <unordered_map>

#include "desk/book/appointment.h"
#include "desk/calendar/libical_handles.h"
#include "desk/calendar/local_zone.h"

namespace tsrdesk::calendar {

// The book holds one local time for a repeating appointment. An event repeating in a zone
// that changes to and from summer time on other days than the local zone (New York and Berlin,
// or UTC and any zone with summer time) would ring an hour off for part of the year.
class ZoneGaps {
  public:
    explicit ZoneGaps(LocalZone& local) : local_(local) {}

    // Whether the local offset minus `zone`'s is the same at `first` (the event's start) and
    // at its occurrences by `repeat` from `from` on, over a span that meets every way the two
    // zones' changes fall: a year of days or weeks, four years of months, eight of years.
    bool steady(icaltimezone* zone, std::time_t first, book::Repeat repeat, std::time_t from);

  private:
    int gap_at(icaltimezone* zone, std::time_t t);

    struct Quarter {
        const icaltimezone* zone;
        std::time_t quarter;  // quarter hours since the epoch
        friend bool operator==(const Quarter&, const Quarter&) = default;
    };
    struct QuarterHash {
        std::size_t operator()(const Quarter& q) const {
            return std::hash<const void*>{}(q.zone) ^ (std::hash<std::time_t>{}(q.quarter) * 31);
        }
    };

    LocalZone& local_;
    // The gaps to each zone by quarter hour, the finest step at which any zone's offset changes.
    std::unordered_map<Quarter, int, QuarterHash> gaps_;
};

}  // namespace tsrdesk::calendar
