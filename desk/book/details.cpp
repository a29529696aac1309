// Reading and writing an appointment's details, each refusal naming the detail at fault.
#include "desk/book/details.h"

#include <algorithm>
#include <array>

#include "desk/book/decimal.h"
#include "desk/book/fields.h"
#include "desk/book/shown_text.h"

namespace tsrdesk::book {

using namespace std::chrono;

namespace {

// Monday first, as people list a week.
constexpr std::array<weekday, 7> kWeekOrder = {Monday, Tuesday,  Wednesday, Thursday,
                                               Friday, Saturday, Sunday};
constexpr std::array<std::string_view, 7> kShortNames = {"mo", "tu", "we", "th", "fr", "sa", "su"};
constexpr std::array<std::string_view, 7> kThreeLetters = {"mon", "tue", "wed", "thu",
                                                           "fri", "sat", "sun"};

constexpr std::string_view kDetailNames = "days, count, until, except, for, remind or rang";

std::string quoted(std::string_view s) {
    std::string q = "\"";
    q += shown_text(s, 40);
    q += '"';
    return q;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The pieces of `text` between the separators, empty ones too.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(separator, at);
        pieces.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return pieces;
}

}  // namespace

Parsed<minutes> parse_duration(std::string_view text) {
    const auto refused = [text] {
        return Parsed<minutes>::refused("bad length of time " + quoted(text) +
                                        ": give it as 10m, 1h30m, 2d or a number of minutes");
    };
    std::string_view rest = text;
    const bool negative = rest.starts_with('-');
    if (negative) rest.remove_prefix(1);
    if (all_digits(rest)) return minutes{negative ? -decimal_value(rest) : decimal_value(rest)};
    constexpr std::string_view kUnits = "dhm";
    constexpr long kMinutesOf[] = {24 * 60, 60, 1};
    long total = 0;
    std::size_t next_unit = 0;  // units come in the order d, h, m, each once
    bool any = false;
    while (!rest.empty()) {
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 0 || digits > 6 || digits == rest.size()) return refused();
        const std::size_t unit = kUnits.find(lower(rest.substr(digits, 1))[0]);
        if (unit == std::string_view::npos || unit < next_unit) return refused();
        total += decimal_value(rest.substr(0, digits)) * kMinutesOf[unit];
        next_unit = unit + 1;
        rest.remove_prefix(digits + 1);
        any = true;
    }
    if (!any) return refused();
    return minutes{negative ? -total : total};
}

void append_duration(std::string& out, minutes length) {
    long m = length.count();
    if (m < 0) {
        out += '-';
        m = -m;
    }
    if (m == 0) {
        out += "0m";
        return;
    }
    if (const long d = m / (24 * 60)) out += std::to_string(d) + 'd';
    if (const long h = m / 60 % 24) out += std::to_string(h) + 'h';
    if (const long rest = m % 60) out += std::to_string(rest) + 'm';
}

std::string format_duration(minutes length) {
    std::string text;
    append_duration(text, length);
    return text;
}

Parsed<Weekdays> parse_weekdays(std::string_view text) {
    Weekdays days = 0;
    for (const std::string_view piece : split(text, ',')) {
        const std::string name = lower(piece);
        bool known = false;
        for (std::size_t i = 0; i < kWeekOrder.size(); ++i)
            if (name == kShortNames[i] || name == kThreeLetters[i]) {
                days = static_cast<Weekdays>(days | weekday_bit(kWeekOrder[i]));
                known = true;
            }
        if (!known)
            return Parsed<Weekdays>::refused("bad weekday " + quoted(piece) +
                                             ": give the days as mo,tu,we,th,fr,sa,su");
    }
    return days;
}

std::string format_weekdays(Weekdays days) {
    std::string text;
    for (std::size_t i = 0; i < kWeekOrder.size(); ++i)
        if (days & weekday_bit(kWeekOrder[i])) {
            if (!text.empty()) text += ',';
            text += kShortNames[i];
        }
    return text;
}

Weekdays weekdays_of(const Appointment& a) {
    switch (a.repeat) {
        case Repeat::Daily:
            return kAllWeekdays;
        case Repeat::ExceptFriSat:
            return static_cast<Weekdays>(kAllWeekdays & ~weekday_bit(Friday) &
                                         ~weekday_bit(Saturday));
        case Repeat::Weekly:
            if (a.days != 0) return a.days;
            [[fallthrough]];
        default:
            return weekday_bit(weekday{sys_days{a.date}});
    }
}

Parsed<int> parse_count(std::string_view text) {
    if (!all_digits(text) || decimal_value(text) < 1 || decimal_value(text) > kMostOccurrences)
        return Parsed<int>::refused("bad count " + quoted(text) +
                                    ": give a number of occurrences, 1 to " +
                                    std::to_string(kMostOccurrences));
    return static_cast<int>(decimal_value(text));
}

Parsed<std::vector<year_month_day>> parse_date_list(std::string_view text) {
    std::vector<year_month_day> dates;
    for (const std::string_view piece : split(text, ',')) {
        const auto day = parse_date(piece);
        if (!day) return Parsed<std::vector<year_month_day>>::refused(day.why());
        dates.push_back(*day);
    }
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

std::optional<std::string> parse_details(std::string_view text, Appointment& a) {
    std::string seen;
    for (const std::string_view detail : split(text, ';')) {
        const std::size_t equals = detail.find('=');
        const std::string_view name = detail.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : detail.substr(equals + 1);
        const std::string key = "," + std::string(name) + ",";
        if (equals != std::string_view::npos && seen.find(key) != std::string::npos)
            return "the detail " + std::string(name) + " is given twice";
        seen += key;
        if (equals == std::string_view::npos || value.empty())
            return "bad detail " + quoted(detail) + ": a detail reads NAME=VALUE, NAME one of " +
                   std::string(kDetailNames);
        if (name == "days") {
            const auto days = parse_weekdays(value);
            if (!days) return days.why();
            a.days = *days;
        } else if (name == "count") {
            const auto count = parse_count(value);
            if (!count) return count.why();
            a.count = *count;
        } else if (name == "until") {
            const auto day = parse_date(value);
            if (!day) return day.why();
            a.until = *day;
        } else if (name == "except") {
            const auto days = parse_date_list(value);
            if (!days) return days.why();
            a.except = *days;
        } else if (name == "for") {
            const auto length = parse_duration(value);
            if (!length) return length.why();
            a.length = *length;
        } else if (name == "remind") {
            const auto lead = parse_duration(value);
            if (!lead) return lead.why();
            a.remind = *lead;
        } else if (name == "rang") {
            const auto day = parse_date(value);
            if (!day) return day.why();
            a.rang = *day;
        } else {
            return "unknown detail " + quoted(name) + ": the book's details are " +
                   std::string(kDetailNames);
        }
    }
    return details_refusal(a);
}

void append_details(std::string& out, const Appointment& a, bool with_rang) {
    if (a.days != 0) {
        out += ";days=";
        out += format_weekdays(a.days);
    }
    if (a.count != 0) {
        out += ";count=";
        out += std::to_string(a.count);
    }
    if (a.until) {
        out += ";until=";
        append_date(out, *a.until);
    }
    if (!a.except.empty()) {
        out += ";except=";
        for (std::size_t i = 0; i < a.except.size(); ++i) {
            if (i > 0) out += ',';
            append_date(out, a.except[i]);
        }
    }
    if (a.length.count() != 0) {
        out += ";for=";
        append_duration(out, a.length);
    }
    if (a.remind) {
        out += ";remind=";
        append_duration(out, *a.remind);
    }
    if (a.rang && with_rang) {
        out += ";rang=";
        append_date(out, *a.rang);
    }
}

std::optional<std::string> details_refusal(const Appointment& a) {
    const bool repeats = a.repeat != Repeat::Once;
    if (a.all_day && (a.time.hour != 0 || a.time.minute != 0))
        return "an all-day appointment has no time of day";
    if (a.length.count() < 0 || a.length > kLongestLength)
        return "bad length " + format_duration(a.length) +
               ": an appointment lasts from 1 minute to 366 days";
    if (a.all_day && a.length.count() % (24 * 60) != 0)
        return "an all-day appointment lasts whole days (for=2d), not " + format_duration(a.length);
    if (a.days != 0 && a.repeat != Repeat::Weekly)
        return "weekdays (days=) go with the weekly rule only";
    if ((a.days & ~kAllWeekdays) != 0) return "unknown weekdays";
    if (!repeats && (a.count != 0 || a.until || !a.except.empty()))
        return "a count, an end day or exceptions go with a repeating rule only";
    if (a.count < 0 || a.count > kMostOccurrences)
        return "bad count: give a number of occurrences, 1 to " + std::to_string(kMostOccurrences);
    if (a.until && *a.until < a.date)
        return "the rule ends (until=" + format_date(*a.until) + ") before it begins (" +
               format_date(a.date) + ")";
    std::vector<year_month_day> dates = a.except;
    if (a.until) dates.push_back(*a.until);
    if (a.rang) dates.push_back(*a.rang);
    for (const year_month_day& d : dates)
        if (const auto why = date_refusal(d)) return why;
    for (std::size_t i = 1; i < a.except.size(); ++i)
        if (!(a.except[i - 1] < a.except[i])) return "the exceptions are not in ascending order";
    if (a.remind && (*a.remind > kEarliestReminder || *a.remind < -kLatestReminder))
        return "bad reminder " + format_duration(*a.remind) +
               ": it rings from 28 days before the start to 23h59m after it";
    return std::nullopt;
}

}  // namespace tsrdesk::book
