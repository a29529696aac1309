// Speed of the platform: an idle machine's virtual time, and a software interrupt round trip.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/machine.h"

namespace {

using namespace tsrdesk::platform;

// One simulated day of an idle machine with interrupts enabled: 1,573,040 timer ticks, each
// through INT 08h, INT 1Ch and the EOI. Reports simulated seconds per wall second.
void IdleMachineForOneDay(benchmark::State& state) {
    for (auto _ : state) {
        Machine machine;
        machine.idle(std::chrono::hours(24));
        benchmark::DoNotOptimize(machine.now());
    }
    state.counters["simulated_s_per_s"] = benchmark::Counter(
        86400.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(IdleMachineForOneDay)->Unit(benchmark::kMillisecond);

// INT 60h to a routine that only sets AX, and back, from outside the machine.
void TrivialSoftwareInterrupt(benchmark::State& state) {
    Machine machine;
    machine.set_vector(0x60,
                       machine.add_host_routine([](Machine&, Registers& r) { r.ax = 0x1234; }));
    Registers regs = machine.caller_registers();
    for (auto _ : state) {
        machine.interrupt(0x60, regs);
        benchmark::DoNotOptimize(regs.ax);
    }
    state.counters["calls_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TrivialSoftwareInterrupt);

// A BIOS service with its cost in virtual time: INT 10h teletype of one character.
void TeletypeCharacter(benchmark::State& state) {
    Machine machine;
    Registers regs = machine.caller_registers();
    for (auto _ : state) {
        regs.ax = 0x0E41;
        regs.bx = 0;
        machine.interrupt(0x10, regs);
    }
    state.counters["chars_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TeletypeCharacter);

}  // namespace

BENCHMARK_MAIN();
