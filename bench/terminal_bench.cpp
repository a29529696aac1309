// The terminal front end's costs: an idle burst of the live desk (a quarter second of the
// machine with the status line, then a frame), frames, and key decoding.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/machine.h"
#include "sysserv/sysserv.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_renderer.h"

namespace {

using tsrdesk::platform::Machine;
using tsrdesk::platform::Registers;
using namespace tsrdesk::terminal;
using namespace std::chrono_literals;

void status_line_on(Machine& m) {
    m.load(std::make_unique<tsrdesk::sysserv::SysServ>());
    for (const std::uint16_t ax : {0x0D00, 0x2E01}) {
        Registers r = m.caller_registers();
        r.ax = ax;
        r.dx = 0x0031;
        m.interrupt(0x61, r);
    }
}

// What the live desk does between two sleeps when nobody types: 250 ms of the machine (about
// 4.5 timer ticks with sysserv's status line), then a frame of what changed. Out of line, so
// that callgrind counts its instructions per call:
//   valgrind --tool=callgrind bench/terminal_bench --benchmark_filter=IdleBurst
//   callgrind_annotate --inclusive=yes --tree=caller callgrind.out.* | grep -A2 idle_burst
[[gnu::noinline]] std::size_t idle_burst(Machine& m, ScreenRenderer& renderer, std::string& out) {
    m.idle(250ms);
    out.clear();
    renderer.render(m.screen(), {}, out);
    return out.size();
}

void IdleBurst(benchmark::State& state) {
    Machine m;
    status_line_on(m);
    ScreenRenderer renderer(ColorMode::TrueColor);
    renderer.resize({80, 25});
    std::string out;
    renderer.render(m.screen(), {}, out);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += idle_burst(m, renderer, out);
    state.counters["bytes_per_burst"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(IdleBurst);

// The machine alone for the same quarter second, to tell its share from the frame's.
void IdleMachineOnly(benchmark::State& state) {
    Machine m;
    status_line_on(m);
    for (auto _ : state)
        m.idle(250ms);
}
BENCHMARK(IdleMachineOnly);

void UnchangedFrame(benchmark::State& state) {
    Machine m;
    ScreenRenderer renderer(ColorMode::TrueColor);
    renderer.resize({80, 25});
    std::string out;
    const auto screen = m.screen();
    renderer.render(screen, {}, out);
    for (auto _ : state) {
        out.clear();
        renderer.render(screen, {}, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(UnchangedFrame);

void CaptureScreen(benchmark::State& state) {
    Machine m;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.screen());
}
BENCHMARK(CaptureScreen);

void WholeFrame(benchmark::State& state) {
    Machine m;
    for (int i = 0; i < 2000; ++i)
        m.memory().write16({0xB800, static_cast<std::uint16_t>(2 * i)},
                           static_cast<std::uint16_t>(((i % 256) << 8) | (0xB0 + i % 40)));
    const auto screen = m.screen();
    ScreenRenderer renderer(static_cast<ColorMode>(state.range(0)));
    renderer.resize({80, 25});
    std::string out;
    for (auto _ : state) {
        renderer.invalidate();
        out.clear();
        renderer.render(screen, {}, out);
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(WholeFrame)
    ->Arg(static_cast<int>(ColorMode::TrueColor))
    ->Arg(static_cast<int>(ColorMode::Palette256))
    ->Arg(static_cast<int>(ColorMode::Ansi16));

void DecodeKeys(benchmark::State& state) {
    const std::string bytes =
        "hello\x1b[A\x1b[1;5D\x1bOP\x1b[15;2~\x1b[97;5u\x1bx\x7f\r\xc3\xa9\x1b[200~pasted\x1b[201~";
    KeyDecoder decoder;
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.feed(bytes, WallTime{0}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DecodeKeys);

}  // namespace

BENCHMARK_MAIN();
