// The line editor through interrupt 60h function 01h: keys per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor_bench.h"

namespace {

using tsrdesk::bench::EditorBench;

// Typing, deleting and moving by characters and words on a 60-character field of words in a
// 20-cell window.
void EditKeysOn60CharField(benchmark::State& state) {
    EditorBench bench("lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do", 30, 20);
    const std::vector<std::uint16_t> cycle = {'x', 0x014B, 0x0008, 0x014D, 0x014F,
                                              'y', 0x0008, 0x0147, 0x0174, 0x0173};
    for (int i = 0; i < 1000; ++i)
        bench.keys.insert(bench.keys.end(), cycle.begin(), cycle.end());
    for (auto _ : state)
        bench.edit();
    state.counters["keys_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * bench.keys.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(EditKeysOn60CharField)->Unit(benchmark::kMillisecond);

// Left from the end to the start of a 4,000-character text in a 20-cell window.
void LeftAcross4000Chars(benchmark::State& state) {
    EditorBench bench(std::string(4000, 'b'), 4000, 20);
    bench.keys.assign(4000, 0x014B);
    for (auto _ : state)
        bench.edit();
    state.counters["keys_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * bench.keys.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(LeftAcross4000Chars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
