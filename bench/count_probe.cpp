// Runs one hot path of the system N times, for counting host instructions per operation with
// callgrind: the difference between runs of N and 2N operations leaves out the start-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alarmpop/alarmpop.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sysserv/sysserv.h"
#include "uiserv/field_block.h"
#include "uiserv/uiserv.h"

namespace {

using namespace tsrdesk::platform;
namespace fb = tsrdesk::uiserv::field_block;

void load_all_three(Machine& machine) {
    machine.load(std::make_unique<tsrdesk::sysserv::SysServ>());
    machine.load(std::make_unique<tsrdesk::uiserv::UiServ>());
    machine.load(std::make_unique<tsrdesk::alarmpop::AlarmPop>());
}

// N timer ticks of an idle machine with all three programs loaded and the status line on.
void idle_ticks(long n) {
    Machine machine;
    load_all_three(machine);
    Registers r = machine.caller_registers();
    r.ax = 0x2E01;
    r.dx = 0x1801;
    machine.interrupt(0x61, r);
    machine.idle(kTickLength * n);
}

// N software interrupts to a routine that does nothing.
void empty_interrupts(long n) {
    Machine machine;
    machine.set_vector(0x60, machine.add_host_routine([](Machine&, Registers&) {}));
    Registers regs = machine.caller_registers();
    for (long i = 0; i < n; ++i)
        machine.interrupt(0x60, regs);
}

// N characters of BIOS teletype output, wrapping and scrolling as a long text does.
void teletype(long n) {
    Machine machine;
    Registers regs = machine.caller_registers();
    for (long i = 0; i < n; ++i) {
        regs.ax = 0x0E41;
        regs.bx = 0;
        machine.interrupt(0x10, regs);
    }
}

// N keys of Ctrl-Left and Ctrl-Right in turn over words of `letters` letters, in one call of
// the line editor with a 40-cell window.
void word_keys(long n, int letters) {
    Machine machine;
    machine.load(std::make_unique<tsrdesk::sysserv::SysServ>());
    machine.load(std::make_unique<tsrdesk::uiserv::UiServ>());
    const std::uint16_t data = *machine.dos().allocate(0x1000);
    std::string text;
    for (int w = 0; w < 4; ++w)
        text += std::string(static_cast<std::size_t>(letters), 'a') + (w < 3 ? " " : "");
    machine.memory().write_string(FarPtr{data, 0x1000}, text);
    machine.memory().write16(FarPtr{data, 0x0800}, 0x011B);  // end keys: Esc
    long next = 0;
    const FarPtr source = machine.add_host_routine([&next, n](Machine&, Registers& r) {
        r.ax = next >= n ? 0x011B : (next % 2 == 0 ? 0x0173 : 0x0174);
        ++next;
    });
    const FarPtr hook = machine.add_host_routine([](Machine&, Registers&) {});
    const SegmentView b = machine.record(FarPtr{data, 0});
    b.set(fb::textOffset, std::uint16_t{0x1000});
    b.set(fb::textSegment, data);
    b.set(fb::cursorIndex, static_cast<std::uint16_t>(2 * (letters + 1)));
    b.set(fb::maxLength, std::uint16_t{0x8000});
    b.set(fb::row, std::uint8_t{10});
    b.set(fb::column, std::uint8_t{5});
    b.set(fb::endKeysOffset, std::uint16_t{0x0800});
    b.set(fb::endKeysSegment, data);
    b.set(fb::keySourceOffset, source.offset);
    b.set(fb::keySourceSegment, source.segment);
    b.set(fb::width, std::uint8_t{40});
    b.set(fb::frameStyle, fb::kNoFrame);
    b.set(fb::deleteHookOffset, hook.offset);
    b.set(fb::deleteHookSegment, hook.segment);
    Registers r = machine.caller_registers();
    r.ax = 0x0100;
    r.ds = data;
    r.si = 0;
    machine.interrupt(0x60, r);
}

struct Scenario {
    const char* name;
    const char* what;
    void (*run)(long);
};

const Scenario kScenarios[] = {
    {"idle-tick", "idle timer tick, three programs, status line on", idle_ticks},
    {"empty-int", "software interrupt to an empty routine", empty_interrupts},
    {"teletype", "teletype character", teletype},
    {"word-60", "Ctrl-Left/Right key, words of 60 letters", [](long n) { word_keys(n, 60); }},
    {"word-8000", "Ctrl-Left/Right key, words of 8000 letters", [](long n) { word_keys(n, 8000); }},
};

}  // namespace

// count_probe --list: the scenarios, "name<TAB>description" a line.
// count_probe NAME N: runs scenario NAME with N operations.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& s : kScenarios)
            std::printf("%s\t%s\n", s.name, s.what);
        return 0;
    }
    if (argc == 3) {
        const long n = std::atol(argv[2]);
        for (const auto& s : kScenarios) {
            if (std::strcmp(argv[1], s.name) != 0 || n < 0) continue;
            s.run(n);
            return 0;
        }
    }
    std::fprintf(stderr, "usage: count_probe --list | count_probe SCENARIO N\n");
    return 2;
}
