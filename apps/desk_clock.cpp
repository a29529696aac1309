// The host's local time, shifted for a demo.
#include "apps/desk_clock.h"

#include <ctime>
#include <optional>

namespace tsrdesk::app {

namespace {

platform::CalendarTime local_calendar(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    platform::CalendarTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second (60) has no place on the PC's clock.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return t;
}

// The instant at which the host's zone reads `t`: of two, the first; of none, the one
// mktime moves it to.
std::time_t instant_of(const platform::CalendarTime& t) {
    std::tm wanted{};
    wanted.tm_year = t.year - 1900;
    wanted.tm_mon = t.month - 1;
    wanted.tm_mday = t.day;
    wanted.tm_hour = t.hour;
    wanted.tm_min = t.minute;
    wanted.tm_sec = t.second;
    std::optional<std::time_t> first;
    for (const int summer : {1, 0}) {
        std::tm probe = wanted;
        probe.tm_isdst = summer;
        const std::time_t at = std::mktime(&probe);
        if (at != static_cast<std::time_t>(-1) && local_calendar(at) == t &&
            (!first || at < *first))
            first = at;
    }
    if (first) return *first;
    wanted.tm_isdst = -1;
    return std::mktime(&wanted);
}

}  // namespace

DeskClock::DeskClock(const DeskOptions& options) {
    const std::time_t host = std::time(nullptr);
    start_ = local_calendar(host);
    demo_ = options.date || options.time;
    if (!demo_) return;
    apply_demo_options(options, start_);
    const std::time_t demo = instant_of(start_);
    shift_ = std::chrono::seconds{demo - host};
    start_ = local_calendar(demo);
}

platform::CalendarTime DeskClock::now(std::chrono::nanoseconds behind) const {
    const auto at = std::chrono::system_clock::now() - behind + shift_;
    return local_calendar(
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(at)));
}

}  // namespace tsrdesk::app
