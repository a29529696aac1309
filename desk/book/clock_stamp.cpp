// Conversions between moments and the BCD bytes of alarm entries.
#include "desk/book/clock_stamp.h"

#include <cstdio>

#include "platform/bcd.h"

namespace tsrdesk::book {

using namespace std::chrono;
using platform::from_bcd;
using platform::is_bcd;
using platform::to_bcd;

namespace {

constexpr std::uint8_t kCenturyOffset = 0x64;

// The moment of the stamp's day, month, hour and minute in `y`.
std::optional<Moment> moment_in_year(int y, const ClockStamp& s) {
    for (const std::uint8_t b : {s.day, s.month, s.hour, s.minute})
        if (!is_bcd(b)) return std::nullopt;
    if (from_bcd(s.hour) > 23 || from_bcd(s.minute) > 59) return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(from_bcd(s.month))},
                              day{static_cast<unsigned>(from_bcd(s.day))}};
    if (!date.ok()) return std::nullopt;
    return Moment{local_days{date}} + hours{from_bcd(s.hour)} + minutes{from_bcd(s.minute)};
}

}  // namespace

std::optional<std::uint8_t> year_byte(int year, int clock_century) {
    if (year / 100 != clock_century || (clock_century != 19 && clock_century != 20))
        return std::nullopt;
    const std::uint8_t bcd = to_bcd(year % 100);
    return clock_century == 19 ? bcd : static_cast<std::uint8_t>(kCenturyOffset + bcd);
}

std::optional<ClockStamp> to_stamp(Moment when, int clock_century) {
    const local_days day = floor<days>(when);
    const year_month_day date{day};
    const auto minute_of_day = (when - day).count();
    const auto year = year_byte(int(date.year()), clock_century);
    if (!year) return std::nullopt;
    return ClockStamp{to_bcd(int(unsigned(date.day()))), to_bcd(int(unsigned(date.month()))), *year,
                      to_bcd(static_cast<int>(minute_of_day / 60)),
                      to_bcd(static_cast<int>(minute_of_day % 60))};
}

std::optional<int> year_of_byte(std::uint8_t byte, int not_before) {
    std::optional<int> best;
    const auto consider = [&](int year) {
        if (year >= not_before && (!best || year < *best)) best = year;
    };
    if (is_bcd(byte)) consider(1900 + from_bcd(byte));
    if (byte >= kCenturyOffset) {
        const auto bcd = static_cast<std::uint8_t>(byte - kCenturyOffset);
        if (is_bcd(bcd)) consider(2000 + from_bcd(bcd));
    }
    return best;
}

std::optional<Moment> stamp_moment(const ClockStamp& s, int not_before_year) {
    const auto y = year_of_byte(s.year, not_before_year);
    if (!y) return std::nullopt;
    return moment_in_year(*y, s);
}

std::optional<Moment> clock_moment(std::uint8_t century, const ClockStamp& plain) {
    if (!is_bcd(century) || !is_bcd(plain.year)) return std::nullopt;
    return moment_in_year(from_bcd(century) * 100 + from_bcd(plain.year), plain);
}

std::string describe(std::uint8_t century, const ClockStamp& plain) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", century, plain.year,
                  plain.month, plain.day, plain.hour, plain.minute);
    return text;
}

}  // namespace tsrdesk::book
