// A block between two machines joined by the socket cable, each on a thread of its own and
// paced to the wall clock as two desks are: the real time it takes, against the simulated time
// of the same block in one process, which is the protocol's own limit on an 8 MHz AT.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "cable/real_time_link.h"
#include "cable/scratch_dir.h"
#include "cable/socket_cable.h"
#include "cable/transfer_desk.h"

namespace {

using namespace tsrdesk;
using namespace tsrdesk::platform;

using Desk = cable::testing::TransferDesk;

double seconds(PitClocks t) {
    return std::chrono::duration<double>(t).count();
}

void BlockOverTheSocketInRealTime(benchmark::State& state) {
    const auto length = static_cast<std::uint16_t>(state.range(0));
    // The same block between two machines in one process: no cable delay at all.
    Desk alone_sender, alone_receiver;
    const auto limit =
        cable::testing::transfer_in_one_process(alone_sender, alone_receiver, length);
    if (!limit) std::abort();
    const double limit_s = seconds(*limit);
    cable::testing::ScratchDir dir;
    Desk sender, receiver;
    cable::SocketCable sender_cable(sender.machine.parallel_ports()[0], dir / "cable");
    cable::SocketCable receiver_cable(receiver.machine.parallel_ports()[0], dir / "cable");
    while (!sender_cable.connected() || !receiver_cable.connected()) {
        sender_cable.pump();
        receiver_cable.pump();
    }
    double simulated_s = 0;
    for (auto _ : state) {
        Registers sent, got;
        PitClocks start = sender.machine.now();
        std::thread receiving([&] {
            cable::testing::RealTimeLink pacing(receiver.machine, receiver_cable);
            got = receiver.call(0x01, 0xFFFF);
        });
        {
            cable::testing::RealTimeLink pacing(sender.machine, sender_cable);
            sent = sender.call(0x00, length);
        }
        receiving.join();
        if (sent.dl() != 0 || got.dl() != 0) {
            state.SkipWithError(("the transfer failed: " + std::to_string(sent.dl()) + " " +
                                 std::to_string(got.dl()))
                                    .c_str());
            return;
        }
        simulated_s += seconds(sender.machine.now() - start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["limit_s"] = limit_s;
    state.counters["simulated_s"] = simulated_s / n;
    state.counters["bytes_per_s"] = benchmark::Counter(length * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BlockOverTheSocketInRealTime)
    ->Arg(1000)
    ->Arg(65535)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
