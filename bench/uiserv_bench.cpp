// The line editor through interrupt 60h function 01h: keys per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sysserv/sysserv.h"
#include "uiserv/field_block.h"
#include "uiserv/uiserv.h"

namespace {

using namespace tsrdesk::platform;
namespace fb = tsrdesk::uiserv::field_block;

// A machine with both services and a field whose keys come from `keys`, ended by Esc.
struct EditorBench {
    Machine machine;
    std::uint16_t data = 0;
    std::vector<std::uint16_t> keys;
    std::size_t next = 0;

    EditorBench(const std::string& text, std::uint16_t cursor, std::uint8_t width) {
        machine.load(std::make_unique<tsrdesk::sysserv::SysServ>());
        machine.load(std::make_unique<tsrdesk::uiserv::UiServ>());
        data = *machine.dos().allocate(0x1000);
        machine.memory().write_string(FarPtr{data, 0x1000}, text);
        machine.memory().write16(FarPtr{data, 0x0800}, 0x011B);
        const FarPtr source = machine.add_host_routine([this](Machine&, Registers& r) {
            r.ax = next < keys.size() ? keys[next++] : 0x011B;
        });
        const FarPtr hook = machine.add_host_routine([](Machine&, Registers&) {});
        const SegmentView b = machine.record(FarPtr{data, 0});
        b.set(fb::textOffset, std::uint16_t{0x1000});
        b.set(fb::textSegment, data);
        b.set(fb::cursorIndex, cursor);
        b.set(fb::maxLength, std::uint16_t{0x8000});
        b.set(fb::row, std::uint8_t{10});
        b.set(fb::column, std::uint8_t{5});
        b.set(fb::endKeysOffset, std::uint16_t{0x0800});
        b.set(fb::endKeysSegment, data);
        b.set(fb::keySourceOffset, source.offset);
        b.set(fb::keySourceSegment, source.segment);
        b.set(fb::width, width);
        b.set(fb::frameStyle, fb::kNoFrame);
        b.set(fb::deleteHookOffset, hook.offset);
        b.set(fb::deleteHookSegment, hook.segment);
    }

    void edit() {
        next = 0;
        Registers r = machine.caller_registers();
        r.ax = 0x0100;
        r.ds = data;
        r.si = 0;
        machine.interrupt(0x60, r);
    }
};

// Typing, deleting and moving by characters and words on a 60-character field of words in a
// 20-cell window.
void EditKeysOn60CharField(benchmark::State& state) {
    EditorBench bench("lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do", 30, 20);
    const std::vector<std::uint16_t> cycle = {'x', 0x014B, 0x0008, 0x014D, 0x014F, 'y', 0x0008, 0x0147, 0x0174, 0x0173};
    for (int i = 0; i < 1000; ++i) bench.keys.insert(bench.keys.end(), cycle.begin(), cycle.end());
    for (auto _ : state) bench.edit();
    state.counters["keys_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * bench.keys.size()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(EditKeysOn60CharField)->Unit(benchmark::kMillisecond);

// Left from the end to the start of a 4,000-character text in a 20-cell window.
void LeftAcross4000Chars(benchmark::State& state) {
    EditorBench bench(std::string(4000, 'b'), 4000, 20);
    bench.keys.assign(4000, 0x014B);
    for (auto _ : state) bench.edit();
    state.counters["keys_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * bench.keys.size()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(LeftAcross4000Chars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
