// The BCD calendar of the alarm queue: stamps of five BCD bytes and the date steps the repeat
// rules need, computed on the bytes as they stand in the entries.
#pragma once

#include <cstdint>

namespace tsrdesk::alarmpop {

// day, month, year, hour, minute; two BCD digits each. A year of another century than the
// 1900s carries the offset 64h added to the clock's year byte.
struct AlarmStamp {
    std::uint8_t day = 0x01, month = 0x01, year = 0x00, hour = 0x00, minute = 0x00;
    friend bool operator==(const AlarmStamp&, const AlarmStamp&) = default;
};

// High digit x 10 + low digit.
int decimalValue(std::uint8_t b);
// Add 1; a low digit above 9 carries into the high one, which is not adjusted (99h -> A0h).
std::uint8_t decimalIncrement(std::uint8_t b);
bool isLeapYear(std::uint8_t year);
// The BCD length of the stamp's month (29h for a leap February); 31h for a month byte that
// names no month.
std::uint8_t monthLength(const AlarmStamp& s);
void advanceMonth(AlarmStamp& s);
// n from 0 to 7.
void addDays(AlarmStamp& s, int n);
// 1 = Monday to 7 = Sunday for dates of the 1900s.
int weekdayNumber(const AlarmStamp& s);
// The first field (year, month, day, hour, minute) whose 8-bit difference a - b is not zero,
// as a signed number; 0 when all are equal.
int compareStamps(const AlarmStamp& a, const AlarmStamp& b);
// The entry's date becomes today's, or tomorrow's when its time of day is not after now.
void nextOccurrence(AlarmStamp& entry, const AlarmStamp& now);
// The entry's next date by its RepeatCode (1-FFh; 0 is dropped, not advanced).
void advanceByRule(AlarmStamp& entry, std::uint8_t repeat, const AlarmStamp& now);

}  // namespace tsrdesk::alarmpop
