// Reading content lines as libical reads them: names, values and the bounds of what is read.
#include "desk/calendar/content_line.h"

#include <strings.h>

#include <algorithm>

#include "desk/book/shown_text.h"

namespace tsrdesk::calendar {

namespace {

// Bounds on what real calendars never come near, so that libical, whose reading of
// parameters takes time growing with their number times the line's length and which frees
// components recursively, is never given a file that would take it minutes or its stack.
// Calendars nest three deep: VCALENDAR, VEVENT, VALARM.
constexpr std::size_t kDeepestNesting = 16;
constexpr std::size_t kMostParameters = 32;

// The number of parameters of a content line: its ';' before the ':' that begins the value,
// neither within double quotes.
std::size_t parameter_count(std::string_view line) {
    std::size_t count = 0;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ':') break;
        if (c == ';') ++count;
    }
    return count;
}

// Names in iCalendar are case-insensitive: compared in capitals (ASCII only, as they are).
std::string in_capitals(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The name of a content line, up to the first ':' or ';', in capitals.
std::string property_name(std::string_view line) {
    return in_capitals(std::string(line.substr(0, line.find_first_of(":;"))));
}

// The value of a content line: what follows the first ':' outside a quoted parameter.
std::string_view property_value(std::string_view line) {
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '"') quoted = !quoted;
        if (!quoted && line[at] == ':') return line.substr(at + 1);
    }
    return {};
}

// Why a UTC offset is none: it reads +HHMM or +HHMMSS (or with a '-'), with hours 00 to 23 and
// minutes and seconds 00 to 59. libical reads any digits, so "+9999" would move a time by
// four days.
std::optional<std::string> offset_refusal(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    const bool signed_value = !value.empty() && (value[0] == '+' || value[0] == '-');
    const bool digits = value.size() > 1 && std::all_of(value.begin() + 1, value.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (!signed_value || !digits || (value.size() != 5 && value.size() != 7))
        return "it must read +HHMM or +HHMMSS (or with -)";
    const auto two = [&](std::size_t at) { return (value[at] - '0') * 10 + (value[at + 1] - '0'); };
    if (two(1) > 23) return "its hours go from 00 to 23";
    if (two(3) > 59) return "its minutes go from 00 to 59";
    if (value.size() == 7 && two(5) > 59) return "its seconds go from 00 to 59";
    return std::nullopt;
}

bool digits_within(std::string_view text, std::size_t at, int low, int high) {
    const int tens = text[at] - '0', ones = text[at + 1] - '0';
    if (tens < 0 || tens > 9 || ones < 0 || ones > 9) return false;
    return tens * 10 + ones >= low && tens * 10 + ones <= high;
}

// YYYYMMDDTHHMMSS, or with a Z for UTC: a date-time that libical reads as one.
bool is_plain_date_time(std::string_view value) {
    if (value.size() == 16 && value.back() == 'Z') value.remove_suffix(1);
    return value.size() == 15 && value[8] == 'T' && digits_within(value, 0, 0, 99) &&
           digits_within(value, 2, 0, 99) && digits_within(value, 4, 1, 12) &&
           digits_within(value, 6, 1, 31) && digits_within(value, 9, 0, 23) &&
           digits_within(value, 11, 0, 59) && digits_within(value, 13, 0, 59);
}

// Printable text, not only blanks, without a character that libical's reading of parameters
// or values looks at.
bool is_plain_text(std::string_view value) {
    bool seen = false;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
        seen = seen || byte != ' ';
    }
    return seen;
}

bool is_zone_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '/' || c == '_' || c == '-' || c == '+';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool changes_nothing_read(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view head = line.substr(0, colon), value = line.substr(colon + 1);
    if (head == "DTSTAMP" || head == "CREATED" || head == "LAST-MODIFIED" || head == "DTEND")
        return is_plain_date_time(value);
    if (head.starts_with("DTEND;TZID="))
        return is_zone_name(head.substr(11)) && is_plain_date_time(value);
    if (head == "DESCRIPTION" || head == "LOCATION") return is_plain_text(value);
    if (head == "SEQUENCE")
        return !value.empty() && value.size() <= 9 &&
               std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    return false;
}

bool is_begin_line(std::string_view line) {
    std::string_view name = line.substr(0, line.find_first_of(":;"));
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return name.size() == 5 && strncasecmp(name.data(), "BEGIN", 5) == 0;
}

std::optional<std::string> beyond_bounds(std::string_view line, std::size_t depth) {
    if (depth >= kDeepestNesting && is_begin_line(line))
        return "components are nested more than " + std::to_string(kDeepestNesting) +
               " deep here, so this is no calendar";
    if (parameter_count(line) > kMostParameters)
        return "this line has more than " + std::to_string(kMostParameters) +
               " parameters, so this is no calendar";
    return std::nullopt;
}

std::string component_name(std::string_view line) {
    const std::size_t colon = line.find(':');
    std::string name(colon == std::string_view::npos ? "" : line.substr(colon + 1));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return in_capitals(std::move(name));
}

std::optional<std::string> zone_offset_fault(std::string_view line, int line_number) {
    const std::string name = property_name(line);
    if (name != "TZOFFSETFROM" && name != "TZOFFSETTO") return std::nullopt;
    const std::string_view value = property_value(line);
    const auto why = offset_refusal(value);
    if (!why) return std::nullopt;
    return name + ":" + book::shown_text(value, 20) + " on line " + std::to_string(line_number) +
           " is no UTC offset: " + *why;
}

bool is_blank(const char* line) {
    for (; *line != '\0'; ++line)
        if (*line != ' ' && *line != '\t' && *line != '\n' && *line != '\r') return false;
    return true;
}

int line_of_offset(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

}  // namespace tsrdesk::calendar
