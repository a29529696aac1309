// Speed of the appointment book at a size beyond any person's: 10,000 appointments read from
// text, saved atomically, and put into the alarm queue.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/resident_programs.h"
#include "desk/book/alarm_list.h"
#include "desk/book/atomic_save.h"
#include "desk/book/book_format.h"
#include "desk/book/occurrence.h"

namespace {

using namespace tsrdesk;
using namespace std::chrono;

book::Book big_book() {
    book::Book b;
    for (int i = 0; i < 10000; ++i)
        b.add({year_month_day{local_days{year{2020} / 1 / 1} + days{i % 2000}},
               {i % 24, i % 60},
               static_cast<book::Repeat>(i % 6),
               "Appointment number " + std::to_string(i)});
    return b;
}

const book::Moment kNow = book::Moment{local_days{year{2026} / 12 / 24}} + hours{9};

void ParseBookOf10000(benchmark::State& state) {
    const std::string text = book::format_book(big_book());
    for (auto _ : state)
        benchmark::DoNotOptimize(book::parse_book(text, "bench").size());
}
BENCHMARK(ParseBookOf10000)->Unit(benchmark::kMillisecond);

void SaveBookOf10000Atomically(benchmark::State& state) {
    const std::string text = book::format_book(big_book());
    const auto path = std::filesystem::temp_directory_path() / "tsrdesk_book_bench";
    for (auto _ : state)
        book::save_atomically(path, text);
    std::filesystem::remove(path);
}
BENCHMARK(SaveBookOf10000Atomically)->Unit(benchmark::kMillisecond);

void NextOccurrencesOf10000(benchmark::State& state) {
    const book::Book b = big_book();
    for (auto _ : state)
        benchmark::DoNotOptimize(book::coming_occurrences(b, kNow, 255).size());
}
BENCHMARK(NextOccurrencesOf10000)->Unit(benchmark::kMillisecond);

// One publish: the clock read, 255 entries written, the clock alarm set.
void PublishQueueFrom10000(benchmark::State& state) {
    platform::MachineProfile profile = platform::MachineProfile::at();
    profile.clock_start = {2026, 12, 24, 9, 0, 0};
    platform::Machine machine(profile);
    bench::load_resident_programs(machine);
    book::AlarmList alarms(machine, machine.caller_registers(), "bench ");
    const book::Book b = big_book();
    for (auto _ : state)
        benchmark::DoNotOptimize(alarms.publish(b));
}
BENCHMARK(PublishQueueFrom10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
