// Decimal date arithmetic on BCD bytes.
#include "alarmpop/calendar.h"

#include <array>
#include <cstdlib>

#include "common/bcd.h"

namespace tsrdesk::alarmpop {

namespace {

constexpr std::array<std::uint8_t, 12> kMonthLengthsBcd = {0x31, 0x28, 0x31, 0x30, 0x31, 0x30,
                                                           0x31, 0x31, 0x30, 0x31, 0x30, 0x31};
constexpr std::array<int, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr std::uint8_t kCenturyOffset = 0x64;

std::int8_t signedByte(int v) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
}

// 64h + BCD(yy): the clock's year byte for 20yy.
bool is2000sYearByte(std::uint8_t year) {
    return year >= kCenturyOffset &&
           common::is_bcd(static_cast<std::uint8_t>(year - kCenturyOffset));
}

// The sum of two two-digit decimal numbers, the carry going from the units into the tens.
std::uint8_t decimalAdd(std::uint8_t a, int n) {
    int units = (a & 0x0F) + n;
    int tens = a >> 4;
    while (units > 9) {
        units -= 10;
        ++tens;
    }
    return static_cast<std::uint8_t>((tens << 4) | units);
}

// The difference, with the borrow between the digits.
std::uint8_t decimalSubtract(std::uint8_t a, std::uint8_t b) {
    int units = (a & 0x0F) - (b & 0x0F);
    int tens = (a >> 4) - (b >> 4);
    if (units < 0) {
        units += 10;
        --tens;
    }
    return static_cast<std::uint8_t>(((tens & 0x0F) << 4) | units);
}

}  // namespace

YearForm yearFormForCentury(std::uint8_t century) {
    return century == 0x19 ? YearForm::Bcd1900s : YearForm::Offset2000s;
}

int ClockYear::inFull() const {
    const int yy = common::from_bcd(year);
    if (century == 0x19) return 1900 + yy;
    return century == 0x21 ? 2100 + yy : 2000 + yy;
}

int trueYear(std::uint8_t year, int clockYear) {
    int best = 0;
    bool found = false;
    const auto consider = [&](int candidate) {
        const int distance = std::abs(candidate - clockYear);
        const int bestDistance = std::abs(best - clockYear);
        if (!found || distance < bestDistance || (distance == bestDistance && candidate > best))
            best = candidate;
        found = true;
    };
    if (common::is_bcd(year)) consider(1900 + common::from_bcd(year));
    if (is2000sYearByte(year)) {
        const int yy = common::from_bcd(static_cast<std::uint8_t>(year - kCenturyOffset));
        consider(2000 + yy);
        consider(2100 + yy);
    }
    return found ? best : 1900 + decimalValue(year);
}

int yearsSince1900(std::uint8_t year, YearForm form) {
    if (form == YearForm::Bcd1900s || !is2000sYearByte(year)) return decimalValue(year);
    return 100 + common::from_bcd(static_cast<std::uint8_t>(year - kCenturyOffset));
}

std::uint8_t nextYearByte(std::uint8_t year, YearForm& form) {
    if (form == YearForm::Bcd1900s) {
        if (year != 0x99) return decimalIncrement(year);
        form = YearForm::Offset2000s;
        return kCenturyOffset;
    }
    if (!is2000sYearByte(year)) return decimalIncrement(year);
    // 2099 steps to the byte that the clock shows in 2100.
    const int yy = common::from_bcd(static_cast<std::uint8_t>(year - kCenturyOffset));
    return static_cast<std::uint8_t>(kCenturyOffset + common::to_bcd((yy + 1) % 100));
}

int decimalValue(std::uint8_t b) {
    return common::from_bcd(b);
}

std::uint8_t decimalIncrement(std::uint8_t b) {
    auto v = static_cast<std::uint8_t>(b + 1);
    if ((v & 0x0F) > 9) v = static_cast<std::uint8_t>(v + 6);
    return v;
}

bool isLeapYear(std::uint8_t year, YearForm form) {
    return yearsSince1900(year, form) % 4 == 0;
}

std::uint8_t monthLength(const AlarmStamp& s, YearForm form) {
    const int month = decimalValue(s.month);
    if (month < 1 || month > 12) return 0x31;
    if (month == 2 && isLeapYear(s.year, form)) return 0x29;
    return kMonthLengthsBcd[static_cast<std::size_t>(month - 1)];
}

void advanceMonth(AlarmStamp& s, YearForm& form) {
    s.month = decimalIncrement(s.month);
    if (signedByte(s.month) > 0x12) {
        s.month = 0x01;
        s.year = nextYearByte(s.year, form);
    }
}

void addDays(AlarmStamp& s, int n, YearForm& form) {
    s.day = decimalAdd(s.day, n);
    // Bounded: a day byte beyond every month length steps through at most a few months.
    for (int guard = 0; guard < 16 && monthLength(s, form) < s.day; ++guard) {
        s.day = decimalSubtract(s.day, monthLength(s, form));
        advanceMonth(s, form);
    }
}

// A 28-year cycle whose first year follows a leap year: 1985, r = 0, begins on a Tuesday. It
// holds from 1901 to 2099, where every fourth year is a leap year.
int weekdayNumber(const AlarmStamp& s, YearForm form) {
    const int d = decimalValue(s.day), m = decimalValue(s.month);
    const int y = yearsSince1900(s.year, form);
    const int r = ((y - 1) % 28 + 28) % 28;
    int dayOfYear = d;
    for (int i = 1; i < m && i <= 12; ++i)
        dayOfYear += kMonthLengths[static_cast<std::size_t>(i - 1)];
    if (m > 2 && isLeapYear(s.year, form)) dayOfYear += 1;
    const int n = 365 * r + r / 4 + dayOfYear + 1;
    const int w = n % 7;
    return w == 0 ? 7 : w;
}

int compareDates(const AlarmStamp& a, const AlarmStamp& b, int clockYear) {
    if (const int years = trueYear(a.year, clockYear) - trueYear(b.year, clockYear)) return years;
    for (const auto& [x, y] : {std::pair{a.month, b.month}, std::pair{a.day, b.day}}) {
        const std::int8_t d = signedByte(x - y);
        if (d != 0) return d;
    }
    return 0;
}

int compareStamps(const AlarmStamp& a, const AlarmStamp& b, int clockYear) {
    if (const int dates = compareDates(a, b, clockYear)) return dates;
    for (const auto& [x, y] : {std::pair{a.hour, b.hour}, std::pair{a.minute, b.minute}}) {
        const std::int8_t d = signedByte(x - y);
        if (d != 0) return d;
    }
    return 0;
}

void nextOccurrence(AlarmStamp& entry, const AlarmStamp& now, YearForm& form) {
    entry.day = now.day;
    entry.month = now.month;
    entry.year = now.year;
    int order = signedByte(now.hour) - signedByte(entry.hour);
    if (order == 0) order = signedByte(now.minute) - signedByte(entry.minute);
    if (order >= 0) addDays(entry, 1, form);
}

void advanceByRule(AlarmStamp& entry, std::uint8_t repeat, const AlarmStamp& now,
                   YearForm clockForm) {
    YearForm form = clockForm;
    switch (repeat) {
        case 0:
            return;
        case 1:
            nextOccurrence(entry, now, form);
            return;
        case 2: {
            nextOccurrence(entry, now, form);
            const int n = weekdayNumber(entry, form);
            if (n >= 5) addDays(entry, 7 - n, form);
            return;
        }
        case 3:
            addDays(entry, 7, form);
            return;
        case 4:
            advanceMonth(entry, form);
            if (monthLength(entry, form) < entry.day) entry.day = monthLength(entry, form);
            return;
        default:
            entry.year = nextYearByte(entry.year, form);
            if (entry.month == 0x02 && entry.day == 0x29) entry.day = 0x28;
            return;
    }
}

}  // namespace tsrdesk::alarmpop
