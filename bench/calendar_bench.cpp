// Speed of iCalendar import and export at 10,000 events: a calendar as programs write them
// (a VTIMEZONE, zoned starts, ends, descriptions, a third of the events repeating) read
// and merged into an empty book, and a book of 10,000 appointments written out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "bench/big_book.h"
#include "desk/calendar/calendar_export.h"
#include "desk/calendar/calendar_import.h"

namespace {

using namespace tsrdesk;

constexpr std::time_t kNow = 1780272000;  // 2026-06-01 00:00 UTC

void ImportCalendarOf10000(benchmark::State& state) {
    ::setenv("TZ", bench::kBerlinRules, 1);
    const std::string text = bench::berlin_calendar_of(10000);
    for (auto _ : state) {
        const calendar::CalendarImport read = calendar::read_calendar(text, "bench.ics", kNow);
        book::Book book;
        benchmark::DoNotOptimize(calendar::merge_into(book, read.appointments).added.size());
        if (read.appointments.size() != 10000) state.SkipWithError("events were refused");
    }
}
BENCHMARK(ImportCalendarOf10000)->Unit(benchmark::kMillisecond);

void ExportBookOf10000(benchmark::State& state) {
    ::setenv("TZ", bench::kBerlinRules, 1);
    const calendar::CalendarImport read =
        calendar::read_calendar(bench::berlin_calendar_of(10000), "bench.ics", kNow);
    book::Book book;
    calendar::merge_into(book, read.appointments);
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar::write_calendar(book, kNow).size());
}
BENCHMARK(ExportBookOf10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
