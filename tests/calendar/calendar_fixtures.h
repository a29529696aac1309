// Small iCalendar texts, a fixed local time zone and a fixed "now" for the calendar tests.
#pragma once

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>

#include "desk/calendar/calendar_import.h"

namespace tsrdesk::calendar::testing {

// POSIX TZ rules, which the C library reads without any zone files.
inline constexpr const char* kBerlinRules = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kNewYorkRules = "EST5EDT,M3.2.0,M11.1.0";
inline constexpr const char* kUtc = "UTC0";

// Sets TZ for as long as it lives.
class LocalTimeZone {
  public:
    explicit LocalTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalTimeZone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

  private:
    std::optional<std::string> saved_;
};

// 2026-06-01 00:00 UTC: the tests' present.
inline constexpr std::time_t kNow = 1780272000;

inline std::string crlf_lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

inline std::string vevent(std::initializer_list<std::string> lines) {
    return "BEGIN:VEVENT\r\n" + crlf_lines(lines) + "END:VEVENT\r\n";
}

// A VCALENDAR around `body` (events and time zones).
inline std::string vcalendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// America/New_York as calendar programs write it since 2007.
inline std::string new_york_zone() {
    return crlf_lines({"BEGIN:VTIMEZONE", "TZID:America/New_York", "BEGIN:DAYLIGHT",
                       "TZOFFSETFROM:-0500", "TZOFFSETTO:-0400", "DTSTART:20070311T020000",
                       "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU", "TZNAME:EDT", "END:DAYLIGHT",
                       "BEGIN:STANDARD", "TZOFFSETFROM:-0400", "TZOFFSETTO:-0500",
                       "DTSTART:20071104T020000", "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU",
                       "TZNAME:EST", "END:STANDARD", "END:VTIMEZONE"});
}

// A zone five hours behind UTC all year.
inline std::string fixed_minus_five_zone() {
    return crlf_lines({"BEGIN:VTIMEZONE", "TZID:Fixed-5", "BEGIN:STANDARD", "TZOFFSETFROM:-0500",
                       "TZOFFSETTO:-0500", "DTSTART:19700101T000000", "END:STANDARD",
                       "END:VTIMEZONE"});
}

inline CalendarImport read(const std::string& text) {
    return read_calendar(text, "test.ics", kNow);
}

}  // namespace tsrdesk::calendar::testing
