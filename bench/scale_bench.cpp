// The book at a size beyond any person's, 10,000 and 100,000 appointments (four in five once,
// 2020 to 2034): `tsrdesk list`, `next` and `search` as the commands run them, the desk from
// boot to its first frame (the main menu and the Today panel drawn, a key awaited), and the
// import and export of 100,000 events with the memory each takes at its peak as a process of
// its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "apps/book_commands.h"
#include "apps/calendar_commands.h"
#include "bench/big_book.h"
#include "bench/peak_memory.h"
#include "bench/resident_programs.h"
#include "desk/shell/quit_desk.h"
#include "desk/shell/shell.h"

namespace {

using namespace tsrdesk;
using namespace std::chrono;

int run_command(const std::vector<std::string>& args) {
    bench::Discard discard;
    std::ostream out(&discard);
    std::ostringstream err;
    return args[0] == "import" || args[0] == "export" ? app::run_calendar_command(args, out, err)
                                                      : app::run_book_command(args, out, err);
}

void book_command(benchmark::State& state, std::vector<std::string> command) {
    const std::string book = bench::big_book_file(static_cast<int>(state.range(0))).string();
    command.insert(command.begin() + 1, {"--book", book});
    for (auto _ : state)
        if (run_command(command) != 0) state.SkipWithError("the command failed");
}

void ListBook(benchmark::State& state) {
    book_command(state, {"list"});
}
BENCHMARK(ListBook)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void NextInBook(benchmark::State& state) {
    book_command(state, {"next"});
}
BENCHMARK(NextInBook)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A word that one appointment in eight holds, in capitals, so that every text is folded.
void SearchBook(benchmark::State& state) {
    book_command(state, {"search", "LUNCH"});
}
BENCHMARK(SearchBook)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// From a machine's boot to the first key the main menu waits for: the desk drawn, the book
// read, the queue written, the Today panel filled. The clock reads a day with appointments.
void DeskFirstFrame(benchmark::State& state) {
    const auto book = bench::big_book_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto begun = steady_clock::now();
        auto waited = begun;
        platform::MachineProfile profile = platform::MachineProfile::at();
        profile.clock_start = {2027, 3, 15, 9, 0, 0};
        platform::Machine machine(profile);
        bench::load_resident_programs(machine);
        shell::ShellOptions options;
        options.book_file = book;
        options.note_file = bench::scratch_dir() / "note";
        auto desk = std::make_unique<shell::Shell>(options);
        desk->on_main_menu_wait([&](shell::Desk&) {
            waited = steady_clock::now();
            throw shell::QuitDesk{};
        });
        machine.load(std::move(desk));
        state.SetIterationTime(duration<double>(waited - begun).count());
    }
}
BENCHMARK(DeskFirstFrame)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Counters of one more run of `command` as a process of its own: its peak resident size
// and its CPU seconds.
void report_peak(benchmark::State& state, const std::vector<std::string>& command) {
    const bench::PeakMemory peak = bench::peak_memory_of(command);
    if (!peak.ok) {
        state.SkipWithError("the run as a process of its own failed");
        return;
    }
    state.counters["peak_MiB"] = static_cast<double>(peak.peak_kib) / 1024;
    state.counters["process_cpu_s"] = peak.cpu_seconds;
}

std::filesystem::path berlin_calendar_file(int events) {
    const auto path = bench::scratch_dir() / ("calendar-" + std::to_string(events) + ".ics");
    if (!std::filesystem::exists(path))
        std::ofstream(path, std::ios::binary) << bench::berlin_calendar_of(events);
    return path;
}

// `tsrdesk import` of a calendar of 100,000 events into a new book, saved.
void ImportCalendar(benchmark::State& state) {
    ::setenv("TZ", bench::kBerlinRules, 1);
    const std::string calendar = berlin_calendar_file(static_cast<int>(state.range(0))).string();
    const auto book = bench::scratch_dir() / "imported";
    const std::vector<std::string> command{"import", calendar, "--book", book.string()};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(book);
        state.ResumeTiming();
        if (run_command(command) != 0) state.SkipWithError("the import failed");
    }
    std::filesystem::remove(book);
    report_peak(state, command);
}
BENCHMARK(ImportCalendar)->Arg(100000)->Unit(benchmark::kMillisecond);

// `tsrdesk export` of a book of 100,000 appointments to the standard output.
void ExportBook(benchmark::State& state) {
    const std::string book = bench::big_book_file(static_cast<int>(state.range(0))).string();
    const std::vector<std::string> command{"export", "--book", book};
    for (auto _ : state)
        if (run_command(command) != 0) state.SkipWithError("the export failed");
    report_peak(state, command);
}
BENCHMARK(ExportBook)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using tsrdesk::bench::kPeakOf, tsrdesk::bench::kRun;
    if (argc > 1 && (std::strcmp(argv[1], kPeakOf) == 0 || std::strcmp(argv[1], kRun) == 0)) {
        const std::vector<std::string> command(argv + 2, argv + argc);
        if (command.empty()) return 2;
        if (std::strcmp(argv[1], kPeakOf) == 0) return tsrdesk::bench::report_peak_of(command);
        return run_command(command);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(tsrdesk::bench::scratch_dir());
    return 0;
}
