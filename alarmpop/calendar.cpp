// Decimal date arithmetic on BCD bytes.
#include "alarmpop/calendar.h"

#include <array>

#include "common/bcd.h"

namespace tsrdesk::alarmpop {

namespace {

constexpr std::array<std::uint8_t, 12> kMonthLengthsBcd = {0x31, 0x28, 0x31, 0x30, 0x31, 0x30,
                                                           0x31, 0x31, 0x30, 0x31, 0x30, 0x31};
constexpr std::array<int, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::int8_t signed_byte(int v) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
}

// The sum of two two-digit decimal numbers, the carry going from the units into the tens.
std::uint8_t decimal_add(std::uint8_t a, int n) {
    int units = (a & 0x0F) + n;
    int tens = a >> 4;
    while (units > 9) {
        units -= 10;
        ++tens;
    }
    return static_cast<std::uint8_t>((tens << 4) | units);
}

// The difference, with the borrow between the digits.
std::uint8_t decimal_subtract(std::uint8_t a, std::uint8_t b) {
    int units = (a & 0x0F) - (b & 0x0F);
    int tens = (a >> 4) - (b >> 4);
    if (units < 0) {
        units += 10;
        --tens;
    }
    return static_cast<std::uint8_t>(((tens & 0x0F) << 4) | units);
}

}  // namespace

int decimalValue(std::uint8_t b) {
    return common::from_bcd(b);
}

std::uint8_t decimalIncrement(std::uint8_t b) {
    auto v = static_cast<std::uint8_t>(b + 1);
    if ((v & 0x0F) > 9) v = static_cast<std::uint8_t>(v + 6);
    return v;
}

bool isLeapYear(std::uint8_t year) {
    return decimalValue(year) % 4 == 0;
}

std::uint8_t monthLength(const AlarmStamp& s) {
    const int month = decimalValue(s.month);
    if (month < 1 || month > 12) return 0x31;
    if (month == 2 && isLeapYear(s.year)) return 0x29;
    return kMonthLengthsBcd[static_cast<std::size_t>(month - 1)];
}

void advanceMonth(AlarmStamp& s) {
    s.month = decimalIncrement(s.month);
    if (signed_byte(s.month) > 0x12) {
        s.month = 0x01;
        s.year = decimalIncrement(s.year);
    }
}

void addDays(AlarmStamp& s, int n) {
    s.day = decimal_add(s.day, n);
    // Bounded: a day byte beyond every month length steps through at most a few months.
    for (int guard = 0; guard < 16 && monthLength(s) < s.day; ++guard) {
        s.day = decimal_subtract(s.day, monthLength(s));
        advanceMonth(s);
    }
}

int weekdayNumber(const AlarmStamp& s) {
    const int d = decimalValue(s.day), m = decimalValue(s.month), y = decimalValue(s.year);
    const int r = ((y - 1) % 28 + 28) % 28;
    int day_of_year = d;
    for (int i = 1; i < m && i <= 12; ++i)
        day_of_year += kMonthLengths[static_cast<std::size_t>(i - 1)];
    if (m > 2 && isLeapYear(s.year)) day_of_year += 1;
    const int n = 365 * r + r / 4 + day_of_year + 1;
    const int w = n % 7;
    return w == 0 ? 7 : w;
}

int compareStamps(const AlarmStamp& a, const AlarmStamp& b) {
    for (const auto& [x, y] :
         {std::pair{a.year, b.year}, std::pair{a.month, b.month}, std::pair{a.day, b.day},
          std::pair{a.hour, b.hour}, std::pair{a.minute, b.minute}}) {
        const std::int8_t d = signed_byte(x - y);
        if (d != 0) return d;
    }
    return 0;
}

void nextOccurrence(AlarmStamp& entry, const AlarmStamp& now) {
    entry.day = now.day;
    entry.month = now.month;
    entry.year = now.year;
    int order = signed_byte(now.hour) - signed_byte(entry.hour);
    if (order == 0) order = signed_byte(now.minute) - signed_byte(entry.minute);
    if (order >= 0) addDays(entry, 1);
}

void advanceByRule(AlarmStamp& entry, std::uint8_t repeat, const AlarmStamp& now) {
    switch (repeat) {
        case 0:
            return;
        case 1:
            nextOccurrence(entry, now);
            return;
        case 2: {
            nextOccurrence(entry, now);
            const int n = weekdayNumber(entry);
            if (n >= 5) addDays(entry, 7 - n);
            return;
        }
        case 3:
            addDays(entry, 7);
            return;
        case 4:
            advanceMonth(entry);
            if (monthLength(entry) < entry.day) entry.day = monthLength(entry);
            return;
        default:
            entry.year = decimalIncrement(entry.year);
            if (entry.month == 0x02 && entry.day == 0x29) entry.day = 0x28;
            return;
    }
}

}  // namespace tsrdesk::alarmpop
