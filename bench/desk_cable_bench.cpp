// A block between two desk processes over the socket cable, each machine paced as the live desk
// paces it (on a pseudo-terminal of its own, with the cable as its peer): the real time it
// takes, against the simulated time of the same block in one process, which is the protocol's
// own limit on an 8 MHz AT as modelled.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "apps/cable_peer.h"
#include "cable/scratch_dir.h"
#include "cable/socket_cable.h"
#include "cable/transfer_desk.h"
#include "terminal/live_terminal.h"

namespace {

using namespace tsrdesk;
using Clock = std::chrono::steady_clock;
using Desk = cable::testing::TransferDesk;

struct SideResult {
    int code = -1;
    double wall_s = 0;
    double simulated_s = 0;
    double cpu_s = 0;   // the process's, all its threads, while the call ran
    double sleeps = 0;  // the live terminal's sleeps while the call ran
};

double cpu_seconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// One desk's side, in its own process on a pseudo-terminal: joins the cable, then repeats its
// call while the other side is not there yet (06h); reports the call that went through.
int desk_side(bool sending, const std::filesystem::path& socket, std::uint16_t length, int out) {
    setenv("TERM", "xterm-256color", 1);
    Desk desk;
    std::vector<std::uint8_t> block(length);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 13);
    desk.put(block);
    cable::SocketCable link(desk.machine.parallel_ports()[0], socket);
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (!link.connected()) {
        link.pump();
        if (Clock::now() > give_up) return 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    terminal::LiveOptions options;
    options.quiet = true;
    terminal::LiveTerminal live(desk.machine, options);
    live.set_peer(app::cable_peer_link(link, desk.machine.parallel_ports()[0], {}));
    if (sending) desk.machine.idle(std::chrono::milliseconds(500));  // the receiver waits first
    SideResult result;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto wall = Clock::now();
        const auto simulated = desk.machine.now();
        const double cpu = cpu_seconds();
        const auto sleeps = live.counts().sleeps;
        const platform::Registers r = desk.call(sending ? 0x00 : 0x01, length);
        result = {r.dl(), std::chrono::duration<double>(Clock::now() - wall).count(),
                  std::chrono::duration<double>(desk.machine.now() - simulated).count(),
                  cpu_seconds() - cpu, static_cast<double>(live.counts().sleeps - sleeps)};
        if (r.dl() != 0x06) break;
    }
    const std::string line = std::to_string(result.code) + " " + std::to_string(result.wall_s) +
                             " " + std::to_string(result.simulated_s) + " " +
                             std::to_string(result.cpu_s) + " " + std::to_string(result.sleeps) +
                             "\n";
    return ::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 3;
}

struct Child {
    pid_t pid = -1;
    int terminal = -1;
    int result = -1;
};

Child start_side(bool sending, const std::filesystem::path& socket, std::uint16_t length) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    Child child;
    child.pid = ::forkpty(&child.terminal, nullptr, nullptr, nullptr);
    if (child.pid == 0) {
        ::close(pipe_fds[0]);
        ::_exit(desk_side(sending, socket, length, pipe_fds[1]));
    }
    ::close(pipe_fds[1]);
    child.result = pipe_fds[0];
    return child;
}

// Reads both terminals (the desks draw on them) until both children have ended.
bool wait_for(std::vector<Child>& children, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    std::size_t running = children.size();
    while (running > 0 && Clock::now() < end) {
        std::vector<pollfd> fds;
        for (const Child& c : children)
            fds.push_back(pollfd{c.terminal, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 50);
        char buffer[4096];
        for (const pollfd& p : fds)
            if (p.revents & POLLIN) [[maybe_unused]]
                auto n = ::read(p.fd, buffer, sizeof buffer);
        for (Child& c : children) {
            if (c.pid > 0 && ::waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
                c.pid = -1;
                --running;
            }
        }
    }
    return running == 0;
}

SideResult read_result(int fd) {
    char buffer[128] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    SideResult r;
    if (n > 0)
        std::sscanf(buffer, "%d %lf %lf %lf %lf", &r.code, &r.wall_s, &r.simulated_s, &r.cpu_s,
                    &r.sleeps);
    return r;
}

void BlockBetweenTwoDeskProcesses(benchmark::State& state) {
    const auto length = static_cast<std::uint16_t>(state.range(0));
    Desk alone_sender, alone_receiver;
    const auto limit =
        cable::testing::transfer_in_one_process(alone_sender, alone_receiver, length);
    if (!limit) std::abort();
    for (auto _ : state) {
        cable::testing::ScratchDir dir;
        std::vector<Child> children{start_side(false, dir / "cable", length)};
        children.push_back(start_side(true, dir / "cable", length));
        for (const Child& c : children)
            if (c.pid < 0) return state.SkipWithError("no pseudo-terminal can be made here");
        if (!wait_for(children, std::chrono::seconds(600)))
            return state.SkipWithError("the desks did not end within 10 minutes");
        const SideResult got = read_result(children[0].result);
        const SideResult sent = read_result(children[1].result);
        for (const Child& c : children) {
            ::close(c.terminal);
            ::close(c.result);
        }
        if (sent.code != 0 || got.code != 0)
            return state.SkipWithError(("the transfer failed: " + std::to_string(sent.code) + " " +
                                        std::to_string(got.code))
                                           .c_str());
        state.SetIterationTime(sent.wall_s);
        state.counters["wall_s"] = sent.wall_s;
        state.counters["simulated_s"] = sent.simulated_s;
        // Each desk's share of a core while the block went.
        state.counters["sender_cpu_pct"] = 100 * sent.cpu_s / sent.wall_s;
        state.counters["receiver_cpu_pct"] = 100 * got.cpu_s / got.wall_s;
        // How often each slept while the block went, per byte of it.
        state.counters["sender_sleeps_per_byte"] = sent.sleeps / length;
        state.counters["receiver_sleeps_per_byte"] = got.sleeps / length;
    }
    const double limit_s = std::chrono::duration<double>(*limit).count();
    state.counters["limit_s"] = limit_s;
    // The wall time against the modelled time: 1 when the pair keeps the protocol's own pace.
    state.counters["of_model"] = state.counters["wall_s"] / limit_s;
    state.counters["bytes_per_s"] = benchmark::Counter(
        length * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BlockBetweenTwoDeskProcesses)
    ->Arg(4096)
    ->Arg(65535)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
