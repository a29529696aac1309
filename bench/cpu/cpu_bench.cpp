// The interpreter's speed on the program mix (bench/cpu/mix.asm) on a bare 286: emulated
// instructions per second of host time.
#include <benchmark/benchmark.h>

#include "bench/cpu/mix_machine.h"

namespace {

void BM_ProgramMix(benchmark::State& state) {
    tsrdesk::bench::MixMachine mix(TSRDESK_CPU_MIX);
    constexpr unsigned kPasses = 20;
    const std::uint64_t per_run = mix.count(kPasses);
    for (auto _ : state)
        mix.run(kPasses);
    state.SetItemsProcessed(static_cast<std::int64_t>(per_run) * state.iterations());
    state.counters["MIPS"] = benchmark::Counter(
        static_cast<double>(per_run) * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProgramMix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
