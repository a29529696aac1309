// Moments as the alarm queue holds them: five BCD bytes day, month, year, hour, minute, the
// year byte in the form the clock gives for its century.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desk/book/appointment.h"

namespace tsrdesk::book {

struct ClockStamp {
    std::uint8_t day = 0x01, month = 0x01, year = 0x00, hour = 0x00, minute = 0x00;
    friend bool operator==(const ClockStamp&, const ClockStamp&) = default;
};

// The clock's year byte for `year` while its century byte says `clock_century` (19 or 20):
// BCD yy for 19yy, 64h + BCD yy for 20yy. Nothing for a year of another century, which the
// queue cannot hold while the clock is in this one.
std::optional<std::uint8_t> year_byte(int year, int clock_century);
std::optional<ClockStamp> to_stamp(Moment when, int clock_century);

// The year that a year byte stands for, the earliest not before `not_before`: it may be in
// either form (the popup moves a 1999 entry on to 2000's 64h while the clock still says 19).
std::optional<int> year_of_byte(std::uint8_t byte, int not_before);
// Nothing when a byte is not a valid BCD field or the date does not exist.
std::optional<Moment> stamp_moment(const ClockStamp& s, int not_before_year);

// The moment the clock reads: `century` and the year byte of `plain` as INT 1Ah AH=04h gives
// them (BCD), the other fields as in any stamp. Nothing for bytes that are no valid moment.
std::optional<Moment> clock_moment(std::uint8_t century, const ClockStamp& plain);
// "20 26 12 24 09 30" for messages.
std::string describe(std::uint8_t century, const ClockStamp& plain);

}  // namespace tsrdesk::book
