// What the desk costs the host: a desk that waits at its main menu for a virtual minute, with a
// book of a few appointments, against one that quits at once (the difference is one idle
// minute: the timer work, the status line, the book's look at its file and queue each second),
// and a menu key from the keyboard to the screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/resident_programs.h"
#include "desk/shell/shell.h"
#include "platform/key_event.h"

namespace {

using namespace tsrdesk;
using namespace std::chrono;

struct BenchDesk {
    BenchDesk() {
        bench::load_resident_programs(machine);
        options.book_file = dir() / "appointments";
        options.note_file = dir() / "note";
    }
    static std::filesystem::path dir() {
        const auto d = std::filesystem::temp_directory_path() / "tsrdesk-shell-bench";
        std::filesystem::create_directories(d);
        return d;
    }
    platform::Machine machine;
    shell::ShellOptions options;
};

void write_book() {
    std::ofstream(BenchDesk::dir() / "appointments")
        << "# tsrdesk appointments 1\n"
           "1991-06-03 14:00 weekly Team meeting\n1991-06-04 09:30 daily Standup\n"
           "1991-06-05 12:00 once Lunch with Ann\n";
}

// state.range(0): virtual seconds the desk waits at its main menu before F10 and y.
void DeskIdleAtMainMenu(benchmark::State& state) {
    write_book();
    for (auto _ : state) {
        BenchDesk desk;
        desk.machine.keyboard().type_at(platform::to_pit_clocks(seconds{state.range(0)}),
                                        platform::strokes_for_text("\x1by"));
        benchmark::DoNotOptimize(shell::run_shell(desk.machine, desk.options));
    }
}
BENCHMARK(DeskIdleAtMainMenu)->Arg(1)->Arg(61)->Unit(benchmark::kMillisecond);

// A key that moves the main menu's bar, through the BIOS, the desk's hook and uiserv's menu,
// until the next key is awaited: 100 Down and Up keys in a row.
void MenuKeysToScreen(benchmark::State& state) {
    write_book();
    for (auto _ : state) {
        BenchDesk desk;
        std::vector<platform::KeyEvent> keys;
        for (int i = 0; i < 50; ++i) {
            keys.push_back(platform::KeyEvent::stroke(0x5000));
            keys.push_back(platform::KeyEvent::stroke(0x4800));
        }
        const auto quit = platform::strokes_for_text("\x1by");
        keys.insert(keys.end(), quit.begin(), quit.end());
        desk.machine.keyboard().type(keys);
        benchmark::DoNotOptimize(shell::run_shell(desk.machine, desk.options));
    }
}
BENCHMARK(MenuKeysToScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
