// A civil date and time of day, as the real-time clock keeps it.
#pragma once

#include <chrono>
#include <cstdint>

namespace tsrdesk::platform {

struct CalendarTime {
    int year = 1991;
    int month = 6;  // 1-12
    int day = 3;    // 1-31
    int hour = 9;
    int minute = 0;
    int second = 0;

    [[nodiscard]] std::chrono::sys_seconds to_sys_seconds() const;
    [[nodiscard]] static CalendarTime from_sys_seconds(std::chrono::sys_seconds t);
    [[nodiscard]] int weekday() const;  // 0 = Sunday
    [[nodiscard]] bool valid() const;
    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

}  // namespace tsrdesk::platform
