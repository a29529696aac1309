// Conversions between civil time and a seconds count.
#include "platform/calendar_time.h"

namespace tsrdesk::platform {

using namespace std::chrono;

sys_seconds CalendarTime::to_sys_seconds() const {
    const sys_days date =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    return date + hours{hour} + minutes{minute} + seconds{second};
}

CalendarTime CalendarTime::from_sys_seconds(sys_seconds t) {
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const auto time_of_day = t - date;
    const auto total = static_cast<int>(time_of_day.count());
    return CalendarTime{static_cast<int>(ymd.year()),
                        static_cast<int>(unsigned(ymd.month())),
                        static_cast<int>(unsigned(ymd.day())),
                        total / 3600,
                        (total / 60) % 60,
                        total % 60};
}

int CalendarTime::weekday() const {
    const sys_days date =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<int>(std::chrono::weekday{date}.c_encoding());
}

bool CalendarTime::valid() const {
    const year_month_day ymd{std::chrono::year{year},
                             std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    return ymd.ok() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 &&
           second < 60;
}

}  // namespace tsrdesk::platform
