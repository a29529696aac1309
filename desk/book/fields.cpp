// Reading and writing the fields of an appointment, each refusal saying what was expected.
#include "desk/book/fields.h"

#include <array>
#include <cstdio>

#include "desk/book/decimal.h"
#include "desk/book/details.h"
#include "desk/book/shown_text.h"
#include "desk/book/text_rules.h"

namespace tsrdesk::book {

using namespace std::chrono;

namespace {

// What limits a text's length.
constexpr std::string_view kTextHolder = "the book holds";

struct RuleName {
    Repeat repeat;
    std::string_view name;
};
constexpr std::array<RuleName, 6> kRuleNames = {{{Repeat::Once, "once"},
                                                 {Repeat::Daily, "daily"},
                                                 {Repeat::ExceptFriSat, "except-fri-sat"},
                                                 {Repeat::Weekly, "weekly"},
                                                 {Repeat::Monthly, "monthly"},
                                                 {Repeat::Yearly, "yearly"}}};

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// `value` in `width` decimal digits, with leading zeros; `value` has no more digits than that.
void append_digits(std::string& out, unsigned value, int width) {
    char digits[4];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = static_cast<char>('0' + value % 10);
    out.append(digits, static_cast<std::size_t>(width));
}

// A value as typed or as a file holds it, made safe to print: control characters and bytes that
// are not UTF-8 escaped (\x1B), cut after 40 characters.
std::string quoted(std::string_view s) {
    std::string q = "\"";  // appended piece by piece: GCC 12 warns falsely on "\"" + s
    q += shown_text(s, 40);
    q += '"';
    return q;
}

// Blanks alone, which show nothing in the popup and which calendar programs drop from a
// SUMMARY: a space or a no-break space (code page 437 has both).
bool is_blank(std::string_view text) {
    if (text.empty()) return false;
    for (std::string_view rest = text; !rest.empty();) {
        if (rest.starts_with(' ')) {
            rest.remove_prefix(1);
        } else if (rest.starts_with("\xC2\xA0")) {
            rest.remove_prefix(2);
        } else {
            return false;
        }
    }
    return true;
}

// The next field of blank-separated text; `rest` keeps what follows its first blank.
std::string_view take_field(std::string_view& rest) {
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    const std::size_t end = rest.find(' ');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return field;
}

}  // namespace

Parsed<year_month_day> parse_date(std::string_view text) {
    // The message is made only for a refusal: a book's file is read date by date.
    const auto refused = [text](const std::string& why) {
        return Parsed<year_month_day>::refused("bad date " + quoted(text) + ": " + why);
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !all_digits(text.substr(0, 4)) ||
        !all_digits(text.substr(5, 2)) || !all_digits(text.substr(8, 2)))
        return refused("give it as YYYY-MM-DD, e.g. 2026-12-24");
    const auto y = static_cast<int>(decimal_value(text.substr(0, 4)));
    const auto m = static_cast<int>(decimal_value(text.substr(5, 2)));
    const auto d = static_cast<int>(decimal_value(text.substr(8, 2)));
    if (y < kFirstYear || y > kLastYear)
        return refused("the book holds the years " + std::to_string(kFirstYear) + " to " +
                       std::to_string(kLastYear));
    if (m < 1 || m > 12) return refused("there is no month " + std::to_string(m));
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                              day{static_cast<unsigned>(d)}};
    if (!date.ok()) {
        const auto last =
            year_month_day_last{year{y}, month_day_last{month{static_cast<unsigned>(m)}}};
        return refused(std::string(kMonthNames[static_cast<std::size_t>(m - 1)]) + " " +
                       std::to_string(y) + " has " + std::to_string(unsigned(last.day())) +
                       " days");
    }
    return date;
}

Parsed<TimeOfDay> parse_time(std::string_view text) {
    const auto refused = [text](const char* why) {
        return Parsed<TimeOfDay>::refused("bad time " + quoted(text) + ": " + why);
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3 ||
        !all_digits(text.substr(0, colon)) || !all_digits(text.substr(colon + 1)))
        return refused("give it as HH:MM, e.g. 09:30");
    const auto h = static_cast<int>(decimal_value(text.substr(0, colon)));
    const auto m = static_cast<int>(decimal_value(text.substr(colon + 1)));
    if (h > 23) return refused("hours go from 00 to 23");
    if (m > 59) return refused("minutes go from 00 to 59");
    return TimeOfDay{h, m};
}

Parsed<Repeat> parse_repeat(std::string_view text) {
    for (const auto& rule : kRuleNames)
        if (rule.name == text) return rule.repeat;
    return Parsed<Repeat>::refused("unknown repeat rule " + quoted(text) + ": use " +
                                   repeat_names());
}

Parsed<std::string> parse_text(std::string_view text, std::string_view what) {
    std::string shown = with_stand_ins(text);
    if (is_blank(shown))
        return Parsed<std::string>::refused(
            std::string(what) + " is only blanks; give the words that the popup should show");
    if (const auto why = text_refusal(shown, kMaxTextChars, what, kTextHolder))
        return Parsed<std::string>::refused(*why);
    return shown;
}

Parsed<Appointment> parse_appointment(std::string_view line) {
    std::string_view rest = line;
    Appointment a;
    const auto date = parse_date(take_field(rest));
    if (!date) return Parsed<Appointment>::refused(date.why());
    a.date = *date;
    const std::string_view time_field = take_field(rest);
    if (time_field == kAllDay) {
        a.all_day = true;
    } else {
        const auto time = parse_time(time_field);
        if (!time) return Parsed<Appointment>::refused(time.why());
        a.time = *time;
    }
    const std::string_view rule_field = take_field(rest);
    if (rule_field.empty())
        return Parsed<Appointment>::refused("the repeat rule and the text are missing");
    const std::size_t semi = rule_field.find(';');
    const auto repeat = parse_repeat(rule_field.substr(0, semi));
    if (!repeat) return Parsed<Appointment>::refused(repeat.why());
    a.repeat = *repeat;
    if (semi != std::string_view::npos)
        if (const auto why = parse_details(rule_field.substr(semi + 1), a))
            return Parsed<Appointment>::refused(*why);
    a.text = with_stand_ins(rest);
    if (const auto why = text_refusal(a.text, kMaxTextChars, "the text", kTextHolder))
        return Parsed<Appointment>::refused(*why);
    return a;
}

void append_date(std::string& out, year_month_day date) {
    const int y = int(date.year());
    const unsigned m = unsigned(date.month()), d = unsigned(date.day());
    if (y < 0 || y > 9999 || m > 99 || d > 99) {  // no date of the book: as printf writes it
        char text[24];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
        out += text;
        return;
    }
    append_digits(out, static_cast<unsigned>(y), 4);
    out += '-';
    append_digits(out, m, 2);
    out += '-';
    append_digits(out, d, 2);
}

void append_time(std::string& out, TimeOfDay time) {
    if (time.hour < 0 || time.hour > 99 || time.minute < 0 || time.minute > 99) {
        char text[24];
        std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
        out += text;
        return;
    }
    append_digits(out, static_cast<unsigned>(time.hour), 2);
    out += ':';
    append_digits(out, static_cast<unsigned>(time.minute), 2);
}

std::string format_date(year_month_day date) {
    std::string text;
    append_date(text, date);
    return text;
}

std::string format_time(TimeOfDay time) {
    std::string text;
    append_time(text, time);
    return text;
}

std::string format_moment(Moment moment) {
    const auto on = floor<days>(moment);
    const auto minute = (moment - on).count();
    std::string text;
    append_date(text, year_month_day{on});
    text += ' ';
    append_time(text, {static_cast<int>(minute / 60), static_cast<int>(minute % 60)});
    return text;
}

std::string_view repeat_name(Repeat repeat) {
    for (const auto& rule : kRuleNames)
        if (rule.repeat == repeat) return rule.name;
    return "once";
}

namespace {

void append_line(std::string& out, const Appointment& a, year_month_day date, bool with_rang) {
    append_date(out, date);
    out += ' ';
    if (a.all_day)
        out += kAllDay;
    else
        append_time(out, a.time);
    out += ' ';
    out += repeat_name(a.repeat);
    if (a.has_details()) append_details(out, a, with_rang);
    out += ' ';
    out += a.text;
}

}  // namespace

void append_appointment(std::string& out, const Appointment& a) {
    append_line(out, a, a.date, true);
}

void append_appointment(std::string& out, const Appointment& a, year_month_day date) {
    append_line(out, a, date, false);
}

std::string format_appointment(const Appointment& a) {
    std::string line;
    line.reserve(17 + 15 + a.text.size() + (a.has_details() ? 64 : 0));
    append_appointment(line, a);
    return line;
}

std::optional<std::string> date_refusal(year_month_day date) {
    // A date of the book's years that is a true calendar date is one that parse_date takes in
    // the form format_date writes; any other is refused with parse_date's reason.
    const int y = int(date.year());
    if (y >= kFirstYear && y <= kLastYear && date.ok()) return std::nullopt;
    const auto parsed = parse_date(format_date(date));
    if (!parsed) return parsed.why();
    return std::nullopt;
}

std::optional<std::string> appointment_refusal(const Appointment& a) {
    if (const auto why = date_refusal(a.date)) return why;
    if (a.time.hour < 0 || a.time.hour > 23 || a.time.minute < 0 || a.time.minute > 59)
        return "bad time: hours go from 00 to 23 and minutes from 00 to 59";
    if (static_cast<std::uint8_t>(a.repeat) > static_cast<std::uint8_t>(Repeat::Yearly))
        return "unknown repeat rule";
    if (a.has_details())
        if (const auto why = details_refusal(a)) return why;
    return text_refusal(a.text, kMaxTextChars, "the text", kTextHolder);
}

std::string repeat_names() {
    std::string names;
    for (std::size_t i = 0; i < kRuleNames.size(); ++i) {
        if (i > 0) names += i + 1 == kRuleNames.size() ? " or " : ", ";
        names += kRuleNames[i].name;
    }
    return names;
}

}  // namespace tsrdesk::book
