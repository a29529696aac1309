// Offsets of two zones compared at the occurrences of an event.
#include "desk/calendar/zone_gaps.h"

#include "desk/calendar/event_time.h"

#include <chrono>

namespace tsrdesk::calendar {

using namespace std::chrono;

namespace {

constexpr std::time_t kQuarterHour = 15 * 60;
constexpr std::time_t kDay = 24 * 60 * 60;

std::time_t quarter_of(std::time_t t) {
    return t >= 0 ? t / kQuarterHour : (t - kQuarterHour + 1) / kQuarterHour;
}

// The instant `count` months after `t` at the same UTC time of day. A day past the month's
// end runs into the next month, near enough for sampling offsets.
std::time_t months_after(std::time_t t, int count) {
    const sys_seconds instant{seconds{t}};
    const sys_days day_of = floor<days>(instant);
    const year_month_day later = year_month_day{day_of} + months{count};
    return (sys_days{later} + (instant - day_of)).time_since_epoch().count();
}

}  // namespace

int ZoneGaps::gap_at(icaltimezone* zone, std::time_t t) {
    const std::time_t quarter = quarter_of(t);
    const auto [place, fresh] = gaps_.try_emplace(Quarter{zone, quarter}, 0);
    if (fresh) {
        icaltimetype utc = utc_time_of(quarter * kQuarterHour);
        int is_daylight = 0;
        place->second =
            local_.offset_at(t) - icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &is_daylight);
    }
    return place->second;
}

bool ZoneGaps::steady(icaltimezone* zone, std::time_t first, book::Repeat repeat,
                      std::time_t from) {
    if (repeat == book::Repeat::Once) return true;
    const int gap = gap_at(zone, first);
    const bool by_days = repeat == book::Repeat::Daily || repeat == book::Repeat::ExceptFriSat ||
                         repeat == book::Repeat::Weekly;
    if (by_days) {
        const std::time_t step = repeat == book::Repeat::Weekly ? 7 * kDay : kDay;
        const int samples = repeat == book::Repeat::Weekly ? 53 : 366;
        const std::time_t skipped = from > first ? (from - first) / step : 0;
        for (int k = 0; k < samples; ++k)
            if (gap_at(zone, first + (skipped + k) * step) != gap) return false;
        return true;
    }
    const int months_per_step = repeat == book::Repeat::Monthly ? 1 : 12;
    const int samples = repeat == book::Repeat::Monthly ? 48 : 8;
    const long average_step = months_per_step * 2629746L;  // seconds in a mean Gregorian month
    const int skipped = from > first ? static_cast<int>((from - first) / average_step) : 0;
    for (int k = 0; k < samples; ++k)
        if (gap_at(zone, months_after(first, (skipped + k) * months_per_step)) != gap) return false;
    return true;
}

}  // namespace tsrdesk::calendar
