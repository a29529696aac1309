// `tsrdesk dos` inside the process: a machine booted with sysserv, uiserv and alarmpop
// resident runs a .COM that only ends (start to exit), and the longest of the real programs
// of the DOS cases (the peephole optimiser copt on its rules and input).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/resident_programs.h"
#include "platform/dos.h"
#include "platform/dos/string_streams.h"
#include "platform/machine.h"

namespace {

using namespace tsrdesk;

std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A drive with the given files, removed at the end.
struct Drive {
    explicit Drive(const std::vector<std::pair<std::string, std::string>>& files) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dos-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        for (const auto& [name, bytes] : files)
            std::ofstream(path / name, std::ios::binary) << bytes;
    }
    ~Drive() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

std::unique_ptr<platform::Machine> boot(const std::filesystem::path& drive) {
    auto m = std::make_unique<platform::Machine>();
    m->dos().mount_drive(drive);
    bench::load_resident_programs(*m);
    return m;
}

void BM_TrivialComWithServices(benchmark::State& state) {
    // mov ax, 4C00h / int 21h
    const Drive drive({{"TRIVIAL.COM", std::string("\xB8\x00\x4C\xCD\x21", 5)}});
    for (auto _ : state) {
        const auto m = boot(drive.path);
        platform::StringStreams streams;
        m->dos().join_host_streams(&streams);
        benchmark::DoNotOptimize(m->dos().exec_file("TRIVIAL", "").exit_code);
    }
}
BENCHMARK(BM_TrivialComWithServices)->Unit(benchmark::kMillisecond);

void BM_CoptCase(benchmark::State& state) {
    const std::filesystem::path cases = TSRDESK_DOS_CASES;
    const Drive drive({{"COPT.COM", file_bytes(cases / "COPT.COM")},
                       {"RULES.86", file_bytes(cases / "RULES.86")}});
    const std::string input = file_bytes(cases / "COPT.in");
    for (auto _ : state) {
        const auto m = boot(drive.path);
        platform::StringStreams streams(input);
        m->dos().join_host_streams(&streams);
        benchmark::DoNotOptimize(m->dos().exec_file("COPT", "RULES.86").exit_code);
        state.counters["output bytes"] = static_cast<double>(streams.out.size());
    }
}
BENCHMARK(BM_CoptCase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
