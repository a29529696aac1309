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

// How year bytes name their years, as the clock writes them for the century it reports: with
// century 19h a year byte is BCD(yy), the year 19yy; with any other it is 64h + BCD(yy), the
// year 20yy. Entries are written in the clock's form, so the clock's century decides how their
// year bytes are read.
enum class YearForm : std::uint8_t { Bcd1900s, Offset2000s };
YearForm yearFormForCentury(std::uint8_t century);

// The year of the clock's date, as the century and year bytes (BCD) that it reports.
struct ClockYear {
    std::uint8_t century = 0x19, year = 0x00;
    // The year in full: century 19h is the 1900s, 21h the 2100s, and any other the 2000s, as
    // the year bytes' form takes every century but 19h.
    [[nodiscard]] int inFull() const;
    [[nodiscard]] YearForm form() const { return yearFormForCentury(century); }
};

// The year in full that a year byte stands for, seen from the clock's year `clockYear` (in
// full). The clock writes 19yy as BCD(yy) and 20yy and 21yy as 64h + BCD(yy), so one byte can
// fit several years (99h: 1999 or 2035; 64h: 1964, 2000 or 2100); it stands for the one of
// them nearest the clock's year, the later of two as near. Entries lie near the present, so
// this reads 64h as 2000 on the last day of 1999 and 99h as 1999 on the first day of 2000. A
// byte that fits none (0Ah, FEh) stands for 1900 + its decimalValue.
int trueYear(std::uint8_t year, int clockYear);

// The year that a year byte names, less 1900 (0-199). A byte that names no year in its form
// (digits above 9, or below 64h in the 2000s form) gives its decimalValue, as it always did.
int yearsSince1900(std::uint8_t year, YearForm form);
// The byte of the following year in the same form; 99h (1999) steps to 64h (2000), and the form
// becomes the 2000s form. A byte that names no year gets the decimal increment.
std::uint8_t nextYearByte(std::uint8_t year, YearForm& form);

// High digit x 10 + low digit.
int decimalValue(std::uint8_t b);
// Add 1; a low digit above 9 carries into the high one, which is not adjusted (99h -> A0h).
std::uint8_t decimalIncrement(std::uint8_t b);
// Every fourth year from 1900 on (2000 is one): the rule of the 1900s, which holds for every
// year from 1901 to 2099.
bool isLeapYear(std::uint8_t year, YearForm form);
// The BCD length of the stamp's month (29h for a leap February); 31h for a month byte that
// names no month.
std::uint8_t monthLength(const AlarmStamp& s, YearForm form);
// The next month; after December the year byte steps to the next year's (which may change the
// form, from 1999 to 2000).
void advanceMonth(AlarmStamp& s, YearForm& form);
// n from 0 to 7.
void addDays(AlarmStamp& s, int n, YearForm& form);
// 1 = Monday to 7 = Sunday, for the years 1901 to 2099.
int weekdayNumber(const AlarmStamp& s, YearForm form);
// Stamps in the order of the dates and times they stand for, seen from the clock's year
// `clockYear` (in full): the first field (year, month, day, hour, minute) that differs
// decides, the years by trueYear and the other fields by their 8-bit difference a - b as a
// signed number. Negative when a is earlier, 0 when all are equal, positive when a is later.
int compareStamps(const AlarmStamp& a, const AlarmStamp& b, int clockYear);
// The same for the dates alone (year, month, day).
int compareDates(const AlarmStamp& a, const AlarmStamp& b, int clockYear);
// The entry's date becomes today's, or tomorrow's when its time of day is not after now.
// `form` is the clock's on entry.
void nextOccurrence(AlarmStamp& entry, const AlarmStamp& now, YearForm& form);
// The entry's next date by its RepeatCode (1-FFh; 0 is dropped, not advanced). `now` is the
// clock's stamp and `clockForm` the form of its year byte.
void advanceByRule(AlarmStamp& entry, std::uint8_t repeat, const AlarmStamp& now,
                   YearForm clockForm);

}  // namespace tsrdesk::alarmpop
