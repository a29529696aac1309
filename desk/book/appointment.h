// An appointment of the book: a calendar date, a time of day, a repeat rule and a text.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace tsrdesk::book {

// A minute of local time: the resolution of the clock alarm.
using Moment = std::chrono::local_time<std::chrono::minutes>;

// The queue's RepeatCode values, byte 05h of an alarm entry.
enum class Repeat : std::uint8_t {
    Once = 0,
    Daily = 1,
    ExceptFriSat = 2,  // daily except Friday and Saturday
    Weekly = 3,
    Monthly = 4,
    Yearly = 5,
};

struct TimeOfDay {
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

struct Appointment {
    // For a repeating appointment: the occurrence it was written with, or the one the alarm
    // popup has moved it to since.
    std::chrono::year_month_day date;
    TimeOfDay time;
    Repeat repeat = Repeat::Once;
    std::string text;  // UTF-8; what the popup shows

    [[nodiscard]] Moment start() const {
        return Moment{std::chrono::local_days{date}} + std::chrono::hours{time.hour} +
               std::chrono::minutes{time.minute};
    }
    friend bool operator==(const Appointment&, const Appointment&) = default;
};

// The years the book holds: the clock's century byte and year byte say 19yy or 20yy, and DOS
// dates begin in 1980. Every fourth year of this range is a leap year.
inline constexpr int kFirstYear = 1980;
inline constexpr int kLastYear = 2099;
// The popup saves 40 columns under its box, and a frame cell and a blank on each side leave 36
// for a line: the text, or the title of 15 characters of date and time, the label and the two
// digits of the popup count.
inline constexpr std::size_t kMaxTextChars = 36;
inline constexpr std::size_t kMaxLabelChars = 19;

}  // namespace tsrdesk::book
