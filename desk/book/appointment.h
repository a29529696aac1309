// An appointment of the book: a calendar date, a time of day (or the whole day), a repeat rule
// with its limits and exceptions, how long it lasts, a reminder and a text.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// A set of weekdays: bit n is the weekday whose std::chrono::weekday::c_encoding() is n (bit 0
// Sunday, bit 6 Saturday).
using Weekdays = std::uint8_t;
inline constexpr Weekdays kAllWeekdays = 0x7F;
inline constexpr Weekdays weekday_bit(std::chrono::weekday w) {
    return static_cast<Weekdays>(1u << w.c_encoding());
}

struct Appointment {
    // The first occurrence: for a repeating appointment the day its series begins on, which
    // stays as it is while occurrences ring (`rang` follows them).
    std::chrono::year_month_day date;
    TimeOfDay time;  // 00:00 for an all-day appointment
    Repeat repeat = Repeat::Once;
    std::string text;  // UTF-8; the popup and the panels show what fits of it

    // The details a calendar holds; each is left out of the book's line while it has the value
    // written here.
    bool all_day = false;            // it lasts the day and rings only with a reminder
    std::chrono::minutes length{0};  // how long each occurrence lasts; 0: no end given (an
                                     // all-day one then lasts its day); whole days when all-day
    Weekdays days = 0;               // weekly only: the weekdays it falls on; 0: those of `date`
    int count = 0;                   // 0: no limit; else how many occurrences the rule makes
    std::optional<std::chrono::year_month_day> until{};  // no occurrence after this day
    std::vector<std::chrono::year_month_day> except{};   // days left out, ascending, each once
    // How long before the start the popup rings (negative: after it); nothing: at the start,
    // or never for an all-day appointment. An all-day one starts at midnight.
    std::optional<std::chrono::minutes> remind{};
    // The day of the latest occurrence that rang: it and those before it never ring again. A
    // once appointment that rang stays in the book as past until it is purged (history.h).
    std::optional<std::chrono::year_month_day> rang{};

    [[nodiscard]] Moment start() const {
        return Moment{std::chrono::local_days{date}} + std::chrono::hours{time.hour} +
               std::chrono::minutes{time.minute};
    }
    // Whether any detail beyond date, time, rule and text is set: a line of the book's first
    // form holds none.
    [[nodiscard]] bool has_details() const {
        return all_day || length.count() != 0 || days != 0 || count != 0 || until ||
               !except.empty() || remind || rang;
    }
    friend bool operator==(const Appointment&, const Appointment&) = default;
};

// The years the book holds: the clock's century byte and year byte say 19yy or 20yy, and DOS
// dates begin in 1980. Every fourth year of this range is a leap year.
inline constexpr int kFirstYear = 1980;
inline constexpr int kLastYear = 2099;
// The book holds texts of up to 200 characters. The popup saves 40 columns under its box, and
// a frame cell and a blank on each side leave 36 for a line: what it shows of a text, or the
// title of 15 characters of date and time, the label and the two digits of the popup count.
inline constexpr std::size_t kMaxTextChars = 200;
inline constexpr std::size_t kPopupTextChars = 36;
inline constexpr std::size_t kMaxLabelChars = 19;
// The longest an occurrence may last, and the furthest a reminder may lie before its start
// (or after it: a day, so that an all-day appointment may ring on its own day).
inline constexpr std::chrono::minutes kLongestLength = std::chrono::days{366};
inline constexpr std::chrono::minutes kEarliestReminder = std::chrono::days{28};
inline constexpr std::chrono::minutes kLatestReminder =
    std::chrono::days{1} - std::chrono::minutes{1};
inline constexpr int kMostOccurrences = 100000;

}  // namespace tsrdesk::book
