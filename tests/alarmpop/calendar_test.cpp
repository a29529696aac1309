// The BCD calendar: repeat rules across month and year ends of both centuries, leap years,
// weekdays, stamp order, and bytes that name no date.
#include <gtest/gtest.h>

#include <chrono>

#include "alarmpop/calendar.h"
#include "common/bcd.h"

namespace tsrdesk::alarmpop {

// Stamps print as "17.05.93 10:00" (the BCD bytes) in failures.
void PrintTo(const AlarmStamp& s, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X.%02X.%02X %02X:%02X", s.day, s.month, s.year, s.hour,
                  s.minute);
    *os << text;
}

namespace {

AlarmStamp date(std::uint8_t day, std::uint8_t month, std::uint8_t year, std::uint8_t hour = 0x10,
                std::uint8_t minute = 0x00) {
    return {day, month, year, hour, minute};
}

constexpr YearForm k1900s = YearForm::Bcd1900s, k2000s = YearForm::Offset2000s;

TEST(Calendar, RepeatRulesAcrossMonthAndYearEndsOfBothCenturies) {
    struct Case {
        const char* name;
        AlarmStamp entry;
        std::uint8_t repeat;
        AlarmStamp now;
        YearForm form;  // the clock's
        AlarmStamp want;
    };
    const AlarmStamp any93 = date(0x01, 0x01, 0x93), any00 = date(0x01, 0x01, 0x64);
    const Case cases[] = {
        // The 1900s.
        {"weekly 29 Jan 1993", date(0x29, 0x01, 0x93), 3, any93, k1900s, date(0x05, 0x02, 0x93)},
        {"weekly 9 May", date(0x09, 0x05, 0x93), 3, any93, k1900s, date(0x16, 0x05, 0x93)},
        {"weekly 23 Feb 1993", date(0x23, 0x02, 0x93), 3, any93, k1900s, date(0x02, 0x03, 0x93)},
        {"weekly 23 Feb 1992", date(0x23, 0x02, 0x92), 3, any93, k1900s, date(0x01, 0x03, 0x92)},
        {"weekly 28 Dec 1993", date(0x28, 0x12, 0x93), 3, any93, k1900s, date(0x04, 0x01, 0x94)},
        {"monthly 31 Jan 1993", date(0x31, 0x01, 0x93), 4, any93, k1900s, date(0x28, 0x02, 0x93)},
        {"monthly 31 Jan 1992", date(0x31, 0x01, 0x92), 4, any93, k1900s, date(0x29, 0x02, 0x92)},
        {"monthly 31 Dec 1993", date(0x31, 0x12, 0x93), 4, any93, k1900s, date(0x31, 0x01, 0x94)},
        {"yearly 29 Feb 1992", date(0x29, 0x02, 0x92), 5, any93, k1900s, date(0x28, 0x02, 0x93)},
        {"yearly from 89h", date(0x10, 0x06, 0x89), 0xFF, any93, k1900s, date(0x10, 0x06, 0x90)},
        {"daily at the time", date(0x17, 0x05, 0x93), 1, date(0x17, 0x05, 0x93), k1900s,
         date(0x18, 0x05, 0x93)},
        {"daily, days late", date(0x10, 0x05, 0x93), 1, date(0x17, 0x05, 0x93, 0x11, 0x00), k1900s,
         date(0x18, 0x05, 0x93)},
        {"daily, later today", date(0x10, 0x05, 0x93), 1, date(0x17, 0x05, 0x93, 0x09, 0x59),
         k1900s, date(0x17, 0x05, 0x93)},
        {"daily, end of April", date(0x30, 0x04, 0x93), 1, date(0x30, 0x04, 0x93), k1900s,
         date(0x01, 0x05, 0x93)},
        {"weekdays, Thursday to Sunday", date(0x13, 0x05, 0x93), 2, date(0x13, 0x05, 0x93), k1900s,
         date(0x16, 0x05, 0x93)},
        {"weekdays, Sunday to Monday", date(0x16, 0x05, 0x93), 2, date(0x16, 0x05, 0x93), k1900s,
         date(0x17, 0x05, 0x93)},
        // 1999 to 2000: the year byte goes from 99h to the clock's 64h.
        {"monthly 15 Dec 1999", date(0x15, 0x12, 0x99), 4, any93, k1900s, date(0x15, 0x01, 0x64)},
        {"monthly 31 Dec 1999", date(0x31, 0x12, 0x99), 4, any93, k1900s, date(0x31, 0x01, 0x64)},
        {"yearly 10 Jun 1999", date(0x10, 0x06, 0x99), 5, any93, k1900s, date(0x10, 0x06, 0x64)},
        {"weekly 28 Dec 1999", date(0x28, 0x12, 0x99), 3, any93, k1900s, date(0x04, 0x01, 0x64)},
        {"daily 31 Dec 1999", date(0x31, 0x12, 0x99), 1, date(0x31, 0x12, 0x99), k1900s,
         date(0x01, 0x01, 0x64)},
        {"weekdays, Friday 31 Dec 1999 to Sunday", date(0x31, 0x12, 0x99), 2,
         date(0x31, 0x12, 0x99), k1900s, date(0x02, 0x01, 0x64)},
        // February of 2000, a leap year.
        {"daily 28 Feb 2000", date(0x28, 0x02, 0x64), 1, date(0x28, 0x02, 0x64), k2000s,
         date(0x29, 0x02, 0x64)},
        {"weekly 23 Feb 2000", date(0x23, 0x02, 0x64), 3, any00, k2000s, date(0x01, 0x03, 0x64)},
        {"monthly 31 Jan 2000", date(0x31, 0x01, 0x64), 4, any00, k2000s, date(0x29, 0x02, 0x64)},
        {"yearly 29 Feb 2000", date(0x29, 0x02, 0x64), 5, any00, k2000s, date(0x28, 0x02, 0x65)},
        {"weekdays, Tuesday 29 Feb 2000", date(0x29, 0x02, 0x64), 2, date(0x29, 0x02, 0x64), k2000s,
         date(0x01, 0x03, 0x64)},
        // 2024 and 2028.
        {"weekly 26 Feb 2024", date(0x26, 0x02, 0x88), 3, any00, k2000s, date(0x04, 0x03, 0x88)},
        {"monthly 31 Jan 2024", date(0x31, 0x01, 0x88), 4, any00, k2000s, date(0x29, 0x02, 0x88)},
        {"daily 29 Feb 2024", date(0x29, 0x02, 0x88), 1, date(0x29, 0x02, 0x88), k2000s,
         date(0x01, 0x03, 0x88)},
        {"yearly 29 Feb 2028", date(0x29, 0x02, 0x8C), 5, any00, k2000s, date(0x28, 0x02, 0x8D)},
        {"monthly 31 Jan 2028", date(0x31, 0x01, 0x8C), 4, any00, k2000s, date(0x29, 0x02, 0x8C)},
        {"weekly 26 Feb 2028", date(0x26, 0x02, 0x8C), 3, any00, k2000s, date(0x04, 0x03, 0x8C)},
        // Month and year ends of the 2000s.
        {"monthly 31 Mar 2026", date(0x31, 0x03, 0x8A), 4, any00, k2000s, date(0x30, 0x04, 0x8A)},
        {"daily 30 Apr 2026", date(0x30, 0x04, 0x8A), 1, date(0x30, 0x04, 0x8A), k2000s,
         date(0x01, 0x05, 0x8A)},
        {"monthly 31 Dec 2026", date(0x31, 0x12, 0x8A), 4, any00, k2000s, date(0x31, 0x01, 0x8B)},
        {"yearly 31 Dec 2026", date(0x31, 0x12, 0x8A), 5, any00, k2000s, date(0x31, 0x12, 0x8B)},
        {"weekly 31 Dec 2026", date(0x31, 0x12, 0x8A), 3, any00, k2000s, date(0x07, 0x01, 0x8B)},
        {"daily 31 Dec 2026", date(0x31, 0x12, 0x8A), 1, date(0x31, 0x12, 0x8A), k2000s,
         date(0x01, 0x01, 0x8B)},
        {"yearly 2005 to 2006", date(0x01, 0x06, 0x69), 5, any00, k2000s, date(0x01, 0x06, 0x6A)},
        {"yearly 2009 to 2010", date(0x01, 0x06, 0x6D), 5, any00, k2000s, date(0x01, 0x06, 0x74)},
        {"yearly 2099 to the clock's 2100", date(0x01, 0x06, 0xFD), 5, any00, k2000s,
         date(0x01, 0x06, 0x64)},
        // Rule 2 on each day of the week of 21 December 2026, at 10:00 for an entry at 09:00.
        {"weekdays, Monday", date(0x21, 0x12, 0x8A, 0x09), 2, date(0x21, 0x12, 0x8A), k2000s,
         date(0x22, 0x12, 0x8A, 0x09)},
        {"weekdays, Tuesday", date(0x22, 0x12, 0x8A, 0x09), 2, date(0x22, 0x12, 0x8A), k2000s,
         date(0x23, 0x12, 0x8A, 0x09)},
        {"weekdays, Wednesday", date(0x23, 0x12, 0x8A, 0x09), 2, date(0x23, 0x12, 0x8A), k2000s,
         date(0x24, 0x12, 0x8A, 0x09)},
        {"weekdays, Thursday", date(0x24, 0x12, 0x8A, 0x09), 2, date(0x24, 0x12, 0x8A), k2000s,
         date(0x27, 0x12, 0x8A, 0x09)},
        {"weekdays, Friday", date(0x25, 0x12, 0x8A, 0x09), 2, date(0x25, 0x12, 0x8A), k2000s,
         date(0x27, 0x12, 0x8A, 0x09)},
        {"weekdays, Saturday", date(0x26, 0x12, 0x8A, 0x09), 2, date(0x26, 0x12, 0x8A), k2000s,
         date(0x27, 0x12, 0x8A, 0x09)},
        {"weekdays, Sunday", date(0x27, 0x12, 0x8A, 0x09), 2, date(0x27, 0x12, 0x8A), k2000s,
         date(0x28, 0x12, 0x8A, 0x09)},
    };
    for (const auto& c : cases) {
        AlarmStamp e = c.entry;
        advanceByRule(e, c.repeat, c.now, c.form);
        EXPECT_EQ(e, c.want) << c.name;
    }
}

// Every date from 1901 to 2099, its year byte in the clock's form, against the civil calendar.
TEST(Calendar, WeekdaysAndFebruariesOfBothCenturiesAreTheCivilCalendars) {
    using namespace std::chrono;
    const sys_days last{year{2099} / December / 31};
    for (sys_days d{year{1901} / January / 1}; d <= last; d += days{1}) {
        const year_month_day ymd{d};
        const int y = int(ymd.year());
        const YearForm form = y < 2000 ? k1900s : k2000s;
        const auto year_byte =
            static_cast<std::uint8_t>(common::to_bcd(y % 100) + (y < 2000 ? 0 : 0x64));
        const AlarmStamp s{common::to_bcd(int(unsigned(ymd.day()))),
                           common::to_bcd(int(unsigned(ymd.month()))), year_byte, 0, 0};
        const int iso = int(weekday{d}.iso_encoding());
        ASSERT_EQ(weekdayNumber(s, form), iso)
            << y << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day());
        if (ymd.month() == February && ymd.day() == day{1}) {
            ASSERT_EQ(monthLength(s, form), ymd.year().is_leap() ? 0x29 : 0x28) << y;
        }
    }
}

TEST(Calendar, DecimalStepsAndOrder) {
    EXPECT_EQ(decimalIncrement(0x09), 0x10);
    EXPECT_EQ(decimalIncrement(0x99), 0xA0);
    EXPECT_EQ(monthLength(date(0x01, 0x02, 0x00), k1900s), 0x29) << "1900 by the 1900s rule";
    EXPECT_EQ(monthLength(date(0x01, 0x13, 0x93), k1900s), 0x31) << "no such month";
}

// Stamps are ordered by the dates they stand for, each year byte read as the year nearest the
// clock's: across the ends of 1999 and 2099, and on either side of them.
TEST(Calendar, StampsOrderByTheDatesTheyStandFor) {
    struct Case {
        const char* name;
        AlarmStamp a, b;
        ClockYear clock;
        int order;  // the sign of compareStamps(a, b)
    };
    const ClockYear y1993{0x19, 0x93}, y1999{0x19, 0x99}, y2000{0x20, 0x00}, y2030{0x20, 0x30},
        y2099{0x20, 0x99}, y2100{0x21, 0x00};
    const AlarmStamp last99 = date(0x31, 0x12, 0x99, 0x23, 0x59),
                     first00 = date(0x01, 0x01, 0x64, 0x00, 0x00),
                     second00 = date(0x01, 0x01, 0x64, 0x00, 0x01),
                     last2099 = date(0x31, 0x12, 0xFD, 0x23, 0x59);
    const Case cases[] = {
        {"a minute apart in 1993", date(0x17, 0x05, 0x93, 0x10, 0x00),
         date(0x17, 0x05, 0x93, 0x10, 0x01), y1993, -1},
        {"equal", date(0x17, 0x05, 0x93), date(0x17, 0x05, 0x93), y1993, 0},
        {"1999 23:59 before 2000 00:00, seen from 1999", last99, first00, y1999, -1},
        {"1999 23:59 before 2000 00:00, seen from 2000", last99, first00, y2000, -1},
        {"2000 00:01 after 2000 00:00", second00, first00, y2000, 1},
        {"31 Dec 1999 23:00 before 1 Jan 2000 10:00", date(0x31, 0x12, 0x99, 0x23, 0x00),
         date(0x01, 0x01, 0x64, 0x10, 0x00), y1999, -1},
        {"99h is 2035 seen from 2030", date(0x01, 0x01, 0x99), date(0x01, 0x01, 0x94), y2030, 1},
        {"2099 23:59 before 2100 00:00, seen from 2099", last2099, first00, y2099, -1},
        {"2099 23:59 before 2100 00:00, seen from 2100", last2099, first00, y2100, -1},
        {"64h is 2000 seen from 2030", first00, date(0x01, 0x01, 0x94), y2030, -1},
    };
    for (const auto& c : cases) {
        const int order = compareStamps(c.a, c.b, c.clock.inFull());
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.name;
        const int back = compareStamps(c.b, c.a, c.clock.inFull());
        EXPECT_EQ((back > 0) - (back < 0), -c.order) << c.name << ", the other way";
    }
}

// Any value in any date byte, with every rule and either form: the steps end, and a year byte
// that names no year in its form takes the decimal increment.
TEST(Calendar, BytesThatNameNoDateStayBounded) {
    for (const YearForm form : {k1900s, k2000s}) {
        for (int field = 0; field < 3; ++field) {
            for (int v = 0; v < 256; ++v) {
                for (const std::uint8_t repeat : {1, 2, 3, 4, 5}) {
                    AlarmStamp s = date(0x28, 0x02, form == k1900s ? 0x93 : 0x8A);
                    std::uint8_t* bytes[] = {&s.day, &s.month, &s.year};
                    *bytes[field] = static_cast<std::uint8_t>(v);
                    advanceByRule(s, repeat, s, form);
                }
            }
        }
    }
    AlarmStamp odd = date(0x10, 0x06, 0x6E);  // 64h + 0Ah names no year
    advanceByRule(odd, 5, odd, k2000s);
    EXPECT_EQ(odd.year, 0x75);
}

}  // namespace
}  // namespace tsrdesk::alarmpop
