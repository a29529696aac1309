// The timer tick with sysserv's status line on: the hot path of the whole system.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/machine.h"
#include "sysserv/sysserv.h"

namespace {

using namespace tsrdesk::platform;

Machine& machine_with_status_line(Machine& machine) {
    machine.load(std::make_unique<tsrdesk::sysserv::SysServ>());
    Registers r = machine.caller_registers();
    r.ax = 0x0D00;
    machine.interrupt(0x61, r);
    r = machine.caller_registers();
    r.ax = 0x2E01;
    r.dx = 0x1801;
    machine.interrupt(0x61, r);
    return machine;
}

// One simulated hour of an idle machine whose status line is on; reports simulated seconds
// per wall second.
void IdleHourWithStatusLine(benchmark::State& state) {
    Machine machine;
    machine_with_status_line(machine);
    for (auto _ : state)
        machine.idle(std::chrono::hours(1));
    state.counters["simulated_s_per_s"] = benchmark::Counter(
        3600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ticks_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 3600.0 * kPitHz / 65536.0,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(IdleHourWithStatusLine)->Unit(benchmark::kMillisecond);

}  // namespace

// `sysserv_bench --ticks N` runs exactly N timer ticks with the status line on and exits,
// for counting host instructions per tick with valgrind --tool=callgrind.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--ticks") {
        Machine machine;
        machine_with_status_line(machine);
        machine.idle(kTickLength * std::atoll(argv[2]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
