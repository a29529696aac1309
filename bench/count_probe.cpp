// Runs one hot path of the system N times, for counting host instructions per operation with
// callgrind: the difference between runs of N and 2N operations leaves out the start-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/simulated_desk.h"
#include "bench/resident_programs.h"
#include "editor_bench.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

using namespace tsrdesk::platform;

// N timer ticks of an idle machine with all three programs loaded and the status line on.
void idle_ticks(long n) {
    Machine machine;
    tsrdesk::bench::load_resident_programs(machine);
    Registers r = machine.caller_registers();
    r.ax = 0x2E01;
    r.dx = 0x1801;
    machine.interrupt(0x61, r);
    machine.idle(kTickLength * n);
}

// N timer ticks of the whole desk left alone on the live terminal, with a simulated wall clock:
// the machine's ticks, the desk's timer work, the terminal's pacing and frames.
void idle_desk_ticks(long n) {
    tsrdesk::app::testing::SimulatedDesk desk({1991, 6, 3, 9, 0, 30});
    if (!desk.run(std::chrono::duration_cast<std::chrono::nanoseconds>(kTickLength * n)))
        std::exit(3);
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
    std::string text;
    for (int w = 0; w < 4; ++w)
        text += std::string(static_cast<std::size_t>(letters), 'a') + (w < 3 ? " " : "");
    tsrdesk::bench::EditorBench bench(text, static_cast<std::uint16_t>(2 * (letters + 1)), 40);
    for (long i = 0; i < n; ++i)
        bench.keys.push_back(i % 2 == 0 ? 0x0173 : 0x0174);
    bench.edit();
}

struct Scenario {
    const char* name;
    const char* what;
    void (*run)(long);
};

const Scenario kScenarios[] = {
    {"idle-tick", "idle timer tick, three programs, status line on", idle_ticks},
    {"idle-desk", "idle timer tick of the live desk, all it does", idle_desk_ticks},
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
