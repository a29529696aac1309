// The desk left alone for an hour of a simulated wall clock, wired as `tsrdesk` wires it (the
// shell, the live terminal, the book's and the host clock's watches): how often it wakes, how
// many frames it draws and writes, and the host's time to run that hour when no sleep costs
// anything (the iteration's time). A book of a few appointments, one of them ringing.
#include <benchmark/benchmark.h>

#include "apps/simulated_desk.h"

namespace {

using namespace std::chrono_literals;
using tsrdesk::app::testing::SimulatedDesk;

constexpr tsrdesk::platform::CalendarTime kStart{1991, 6, 3, 9, 0, 30};
constexpr const char* kBook =
    "1991-06-03 12:30 once Lunch with Kim\n"
    "1991-06-03 15:00 weekly Team meeting\n"
    "1991-06-04 08:15 daily Pills\n";

void IdleDeskForAnHour(benchmark::State& state) {
    for (auto _ : state) {
        SimulatedDesk desk(kStart, kBook);
        if (!desk.run(1h)) return state.SkipWithError("no pseudo-terminal can be made here");
        const auto& counts = desk.counts();
        std::size_t bytes = 0;
        for (const auto& o : desk.clock.output())
            bytes += o.bytes.size();
        state.counters["wakeups_per_s"] = static_cast<double>(counts.sleeps) / 3600;
        state.counters["frames_per_min"] = static_cast<double>(counts.frames) / 60;
        state.counters["bytes_per_min"] = static_cast<double>(bytes) / 60;
    }
}
BENCHMARK(IdleDeskForAnHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
