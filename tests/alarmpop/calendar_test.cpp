// The BCD calendar: repeat rules, month lengths, leap years, weekdays, stamp order.
#include <gtest/gtest.h>

#include "alarmpop/calendar.h"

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

TEST(Calendar, RepeatRulesAdvanceByTheirPeriod) {
    struct Case {
        const char* name;
        AlarmStamp entry;
        std::uint8_t repeat;
        AlarmStamp now;
        AlarmStamp want;
    };
    const AlarmStamp any = date(0x01, 0x01, 0x93);
    const Case cases[] = {
        {"weekly 29 Jan 1993", date(0x29, 0x01, 0x93), 3, any, date(0x05, 0x02, 0x93)},
        {"weekly 9 May", date(0x09, 0x05, 0x93), 3, any, date(0x16, 0x05, 0x93)},
        {"weekly 23 Feb 1993", date(0x23, 0x02, 0x93), 3, any, date(0x02, 0x03, 0x93)},
        {"weekly 23 Feb 1992", date(0x23, 0x02, 0x92), 3, any, date(0x01, 0x03, 0x92)},
        {"weekly 28 Dec 1993", date(0x28, 0x12, 0x93), 3, any, date(0x04, 0x01, 0x94)},
        {"monthly 31 Jan 1993", date(0x31, 0x01, 0x93), 4, any, date(0x28, 0x02, 0x93)},
        {"monthly 31 Jan 1992", date(0x31, 0x01, 0x92), 4, any, date(0x29, 0x02, 0x92)},
        {"monthly 31 Dec 1993", date(0x31, 0x12, 0x93), 4, any, date(0x31, 0x01, 0x94)},
        {"monthly 15 Dec 1999", date(0x15, 0x12, 0x99), 4, any, date(0x15, 0x01, 0xA0)},
        {"yearly 29 Feb 1992", date(0x29, 0x02, 0x92), 5, any, date(0x28, 0x02, 0x93)},
        {"yearly from 89h", date(0x10, 0x06, 0x89), 0xFF, any, date(0x10, 0x06, 0x90)},
        {"daily at the time", date(0x17, 0x05, 0x93), 1, date(0x17, 0x05, 0x93),
         date(0x18, 0x05, 0x93)},
        {"daily, days late", date(0x10, 0x05, 0x93), 1, date(0x17, 0x05, 0x93, 0x11, 0x00),
         date(0x18, 0x05, 0x93)},
        {"daily, later today", date(0x10, 0x05, 0x93), 1, date(0x17, 0x05, 0x93, 0x09, 0x59),
         date(0x17, 0x05, 0x93)},
        {"weekdays, Thursday to Sunday", date(0x13, 0x05, 0x93), 2, date(0x13, 0x05, 0x93),
         date(0x16, 0x05, 0x93)},
        {"weekdays, Sunday to Monday", date(0x16, 0x05, 0x93), 2, date(0x16, 0x05, 0x93),
         date(0x17, 0x05, 0x93)},
        {"end of month", date(0x30, 0x04, 0x93), 1, date(0x30, 0x04, 0x93), date(0x01, 0x05, 0x93)},
    };
    for (const auto& c : cases) {
        AlarmStamp e = c.entry;
        advanceByRule(e, c.repeat, c.now);
        EXPECT_EQ(e, c.want) << c.name;
    }
}

TEST(Calendar, WeekdaysOfThe1900s) {
    struct Case {
        AlarmStamp d;
        int weekday;
    };
    for (const auto& c : {Case{date(0x01, 0x01, 0x85), 2}, Case{date(0x13, 0x05, 0x93), 4},
                          Case{date(0x14, 0x05, 0x93), 5}, Case{date(0x16, 0x05, 0x93), 7},
                          Case{date(0x29, 0x02, 0x92), 6}, Case{date(0x31, 0x12, 0x99), 5}})
        EXPECT_EQ(weekdayNumber(c.d), c.weekday) << ::testing::PrintToString(c.d);
}

TEST(Calendar, DecimalStepsAndOrder) {
    EXPECT_EQ(decimalIncrement(0x09), 0x10);
    EXPECT_EQ(decimalIncrement(0x99), 0xA0);
    EXPECT_EQ(monthLength(date(0x01, 0x02, 0x00)), 0x29);
    EXPECT_EQ(monthLength(date(0x01, 0x13, 0x93)), 0x31) << "no such month";
    EXPECT_GT(compareStamps(date(0x01, 0x01, 0x99), date(0x01, 0x01, 0x64)), 0)
        << "1999 after 2000, as bytes";
    EXPECT_LT(compareStamps(date(0x17, 0x05, 0x93, 0x10, 0x00), date(0x17, 0x05, 0x93, 0x10, 0x01)),
              0);
    EXPECT_EQ(compareStamps(date(0x17, 0x05, 0x93), date(0x17, 0x05, 0x93)), 0);
    AlarmStamp bad = date(0x99, 0x02, 0x93);
    addDays(bad, 7);  // a day byte no month has: the steps stay bounded
    SUCCEED();
}

}  // namespace
}  // namespace tsrdesk::alarmpop
