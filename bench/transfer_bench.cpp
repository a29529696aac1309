// A 65,535-byte block between two machines in one process with 61h/30h: the wall time it
// takes against the simulated time it covers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "cable/transfer_desk.h"

namespace {

using tsrdesk::cable::testing::transfer_in_one_process;
using tsrdesk::cable::testing::TransferDesk;

struct TransferPair {
    explicit TransferPair(std::uint16_t length) : length(length) {
        std::vector<std::uint8_t> block(length);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(i * 7);
        sender.put(block);
    }
    // Moves the block once; returns the simulated seconds it took.
    double transfer() {
        const auto took = transfer_in_one_process(sender, receiver, length);
        if (!took) std::abort();
        return std::chrono::duration<double>(*took).count();
    }
    TransferDesk sender, receiver;
    std::uint16_t length;
};

void Block65535InOneProcess(benchmark::State& state) {
    TransferPair pair(0xFFFF);
    double simulated_s = 0;
    for (auto _ : state)
        simulated_s += pair.transfer();
    const auto n = static_cast<double>(state.iterations());
    state.counters["simulated_s"] = simulated_s / n;
    state.counters["simulated_s_per_s"] =
        benchmark::Counter(simulated_s, benchmark::Counter::kIsRate);
    state.counters["bytes_per_s"] = benchmark::Counter(65535.0 * n, benchmark::Counter::kIsRate);
}
BENCHMARK(Block65535InOneProcess)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

// `transfer_bench --bytes N` moves one block of N bytes and exits, for counting host
// instructions with valgrind --tool=callgrind.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--bytes") {
        TransferPair pair(static_cast<std::uint16_t>(std::atoi(argv[2])));
        pair.transfer();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
