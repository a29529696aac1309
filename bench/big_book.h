// Books and calendars at sizes beyond any person's, for the scale benchmarks: written once to
// files in a folder of the benchmark's own, read by the commands as a person's would be.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>
#include <vector>

#include "desk/book/book.h"
#include "desk/book/book_format.h"

namespace tsrdesk::bench {

// A folder of this process's own under the temporary directory, made on first use.
inline std::filesystem::path scratch_dir() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() /
                       ("tsrdesk-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// `count` appointments from 2020 to 2034, four in five once and the others spread over the
// five repeating rules, at times all over the day, with texts of 15 to 36 characters (one in
// fifty with a letter beyond ASCII). In time order, as tsrdesk keeps them.
inline book::Book big_book(int count) {
    using namespace std::chrono;
    constexpr std::array<const char*, 8> kWords = {
        "Meeting",        "Dentist at the corner", "Call the plumber about", "Team review",
        "Lunch with Ann", "Café with Bob",         "Pay the rent for flat",  "Standup"};
    const local_days first{year{2020} / January / 1};
    const int span = (local_days{year{2034} / December / 31} - first).count() + 1;
    std::vector<book::Appointment> all;
    all.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int word = i % 50 == 0 ? 5 : (i * 3) % 8 == 5 ? 0 : (i * 3) % 8;
        const auto repeat =
            i % 5 == 0 ? static_cast<book::Repeat>(1 + (i / 5) % 5) : book::Repeat::Once;
        all.push_back(
            {year_month_day{first + days{(static_cast<long>(i) * 7919) % span}},
             {(i * 13) % 24, (i * 37) % 60},
             repeat,
             std::string(kWords[static_cast<std::size_t>(word)]) + " " + std::to_string(i)});
    }
    return book::Book(std::move(all));
}

// The book of `count` appointments as a file, written once per process.
inline std::filesystem::path big_book_file(int count) {
    const auto path = scratch_dir() / ("book-" + std::to_string(count));
    if (!std::filesystem::exists(path))
        std::ofstream(path, std::ios::binary) << book::format_book(big_book(count));
    return path;
}

// A calendar as programs write them: a VTIMEZONE, zoned starts, ends, descriptions, a third of
// the events repeating. Times are of 2027 in Europe/Berlin; the benchmarks read it with TZ set
// to that zone's rules.
inline std::string berlin_calendar_of(int events) {
    std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
        "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "DTSTART:19810329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
        "DTSTART:19961027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
        "END:VTIMEZONE\r\n";
    const char* const rules[] = {
        "RRULE:FREQ=WEEKLY\r\n",  "", "", "RRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH\r\n", "", "",
        "RRULE:FREQ=MONTHLY\r\n", "", ""};
    for (int i = 0; i < events; ++i) {
        char event[512];
        const int month = 1 + i % 12, day = 1 + i % 28, hour = 7 + i % 12, minute = i % 4 * 15;
        std::snprintf(event, sizeof event,
                      "BEGIN:VEVENT\r\nUID:event-%d@bench.example\r\nDTSTAMP:20260101T000000Z\r\n"
                      "SUMMARY:Meeting number %d\r\n"
                      "DESCRIPTION:Agenda: the points of meeting %d\\, and what follows from "
                      "them\r\n "
                      "for the team\r\n"
                      "DTSTART;TZID=Europe/Berlin:2027%02d%02dT%02d%02d00\r\n"
                      "DTEND;TZID=Europe/Berlin:2027%02d%02dT%02d%02d00\r\n%sEND:VEVENT\r\n",
                      i, i, i, month, day, hour, minute, month, day, hour + 1, minute,
                      rules[i % 9]);
        text += event;
    }
    return text + "END:VCALENDAR\r\n";
}

inline constexpr const char* kBerlinRules = "CET-1CEST,M3.5.0,M10.5.0/3";

// An output stream that takes everything and keeps nothing, as a terminal that is not looked
// at; what is written still has to be made.
class Discard : public std::streambuf {
  protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace tsrdesk::bench
