// A 65,535-byte block between two machines in one process with 61h/30h: the wall time it
// takes against the simulated time it covers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/shared_timeline.h"
#include "sysserv/sysserv.h"

namespace {

using namespace tsrdesk::platform;

// Two machines with sysserv on a cable; the sender's block holds `length` bytes.
struct TransferPair {
    explicit TransferPair(std::uint16_t length) : length(length) {
        for (Machine* m : {&sender, &receiver}) {
            m->load(std::make_unique<tsrdesk::sysserv::SysServ>());
            Registers r = m->caller_registers();
            r.ax = 0x3002;  // lines idle
            m->interrupt(0x61, r);
        }
        sender_block = *sender.dos().allocate(0x1000);
        receiver_block = *receiver.dos().allocate(0x1000);
        for (std::uint32_t i = 0; i < length; ++i)
            sender.memory().write8(FarPtr{sender_block, static_cast<std::uint16_t>(i)},
                                   static_cast<std::uint8_t>(i * 7));
    }

    // Moves the block once; returns the simulated time it took.
    PitClocks transfer() {
        Registers send = sender.caller_registers(), receive = receiver.caller_registers();
        send.ax = 0x3000;
        send.cx = length;
        send.ds = sender_block;
        receive.ax = 0x3001;
        receive.cx = 0xFFFF;
        receive.ds = receiver_block;
        const PitClocks start = sender.now();
        run_together(
            sender, [&] { sender.interrupt(0x61, send); }, receiver,
            [&] { receiver.interrupt(0x61, receive); });
        if (send.dl() != 0 || receive.dl() != 0 || receive.cx != length) std::abort();
        return sender.now() - start;
    }

    Machine sender, receiver;
    ParallelCable cable{sender.parallel_ports()[0], receiver.parallel_ports()[0]};
    std::uint16_t length;
    std::uint16_t sender_block = 0, receiver_block = 0;
};

void Block65535InOneProcess(benchmark::State& state) {
    TransferPair pair(0xFFFF);
    double simulated_s = 0;
    for (auto _ : state)
        simulated_s += std::chrono::duration<double>(pair.transfer()).count();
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
