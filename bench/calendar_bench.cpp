// Speed of iCalendar import and export at 10,000 events: a calendar as programs write them
// (a VTIMEZONE, zoned starts, ends, descriptions, a third of the events repeating) read
// and merged into an empty book, and a book of 10,000 appointments written out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "desk/calendar/calendar_export.h"
#include "desk/calendar/calendar_import.h"

namespace {

using namespace tsrdesk;

constexpr std::time_t kNow = 1780272000;  // 2026-06-01 00:00 UTC

std::string berlin_calendar_of(int events) {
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

void ImportCalendarOf10000(benchmark::State& state) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const std::string text = berlin_calendar_of(10000);
    for (auto _ : state) {
        const calendar::CalendarImport read = calendar::read_calendar(text, "bench.ics", kNow);
        book::Book book;
        benchmark::DoNotOptimize(calendar::merge_into(book, read.appointments).added.size());
        if (read.appointments.size() != 10000) state.SkipWithError("events were refused");
    }
}
BENCHMARK(ImportCalendarOf10000)->Unit(benchmark::kMillisecond);

void ExportBookOf10000(benchmark::State& state) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const calendar::CalendarImport read =
        calendar::read_calendar(berlin_calendar_of(10000), "bench.ics", kNow);
    book::Book book;
    calendar::merge_into(book, read.appointments);
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar::write_calendar(book, kNow).size());
}
BENCHMARK(ExportBookOf10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
