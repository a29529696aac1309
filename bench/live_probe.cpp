// Measures a live desk in a terminal: `live_probe measure [--seconds N] [--settle S] [--keys K]
// [--arrows] [-- CMD]` runs CMD (by default `live_probe demo`) in an 80x25 pseudo-terminal and
// reports the time to the first frame, the bytes written and the CPU used per idle minute (over
// N seconds, S seconds after the first frame), and the latency from a key to its echo. `live_probe
// demo` is a small live desk: the three programs, the status line, keys echoed, F2 beeps, F3 rings
// the alarm sound, F10 ends it.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/resident_programs.h"
#include "platform/machine.h"
#include "terminal/live_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tsrdesk::platform::Machine;
using tsrdesk::platform::Registers;

Registers call(Machine& m, std::uint8_t vector, std::uint16_t ax, std::uint16_t cx = 0,
               std::uint16_t dx = 0) {
    Registers r = m.caller_registers();
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    m.interrupt(vector, r);
    return r;
}

void teletype(Machine& m, std::string_view text) {
    for (const char c : text)
        call(m, 0x10, static_cast<std::uint16_t>(0x0E00 | static_cast<unsigned char>(c)));
}

int run_demo(const std::vector<std::string>& args) {
    tsrdesk::terminal::LiveOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--quiet") options.quiet = true;
        if (args[i] == "--wav" && i + 1 < args.size()) options.wav_path = args[++i];
    }
    if (!tsrdesk::terminal::LiveTerminal::available()) {
        std::cerr << "live_probe demo: standard input and output must be a terminal\n";
        return 2;
    }
    tsrdesk::platform::MachineProfile profile = tsrdesk::platform::MachineProfile::at();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    profile.clock_start = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour,        local.tm_min,     local.tm_sec};
    Machine m(profile);
    tsrdesk::bench::load_resident_programs(m);
    call(m, 0x60, 0x0901, 0x0C3B, 0x0814);  // a double frame
    call(m, 0x10, 0x0200, 0, 0x0A16);
    teletype(m, "live_probe: type, F2 beep, F3 alarm, F10 end");
    call(m, 0x10, 0x0200, 0, 0x0B16);
    call(m, 0x61, 0x0D00);             // sysserv learns the video segment
    call(m, 0x61, 0x2E01, 0, 0x0031);  // the status line at row 0, column 48
    try {
        tsrdesk::terminal::LiveTerminal live(m, options);
        for (;;) {
            const std::uint16_t key = call(m, 0x16, 0x0000).ax;
            if (key == 0x4400) break;
            if (key == 0x3C00) call(m, 0x61, 0x1501);
            if (key == 0x3D00) call(m, 0x61, 0x1502);
            const auto ch = static_cast<std::uint8_t>(key);
            if (ch >= 0x20 || ch == 0x0D || ch == 0x08)
                teletype(m, std::string(1, static_cast<char>(ch)));
        }
    } catch (const tsrdesk::terminal::SessionEnded& e) {
        return e.exit_status();
    }
    return 0;
}

// CPU time of every thread of `pid` and how often they were scheduled, from the scheduler's
// statistics.
struct CpuUse {
    double seconds = 0;
    double timeslices = 0;
};

CpuUse cpu_use(pid_t pid) {
    CpuUse total;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (tasks == nullptr) return total;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(dir + "/" + entry->d_name + "/schedstat");
        double ns = 0, waiting = 0, slices = 0;
        if (stat >> ns >> waiting >> slices) {
            total.seconds += ns / 1e9;
            total.timeslices += slices;
        }
    }
    closedir(tasks);
    return total;
}

// Reads what the pty gives within `limit`; returns the time of the last byte, or nothing.
struct Reader {
    int fd;
    std::size_t bytes = 0;
    bool closed = false;

    // Waits up to `limit` for output; returns true when some came.
    bool wait(Clock::duration limit) {
        pollfd p{fd, POLLIN, 0};
        const int ms =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit).count());
        if (poll(&p, 1, std::max(ms, 0)) <= 0) return false;
        char buffer[65536];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            closed = true;
            return false;
        }
        bytes += static_cast<std::size_t>(n);
        return true;
    }
    // Reads until no output came for `quiet`; returns the time of the last byte.
    Clock::time_point drain(Clock::duration quiet) {
        Clock::time_point last = Clock::now();
        while (!closed && wait(quiet))
            last = Clock::now();
        return last;
    }
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The key sent to see a reaction: an "x" that a demo echoes, or for a program that shows no
// typed letters (the desk's menu) Down and Up in turn, which move its bar.
enum class ProbeKey { Letter, Arrows };

int run_measure(int seconds, int settle, int keys, ProbeKey probe_key,
                std::vector<std::string> command) {
    winsize size{25, 80, 0, 0};
    int master = -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("live_probe: forkpty");
        return 1;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 0);
        std::vector<char*> argv;
        for (auto& a : command)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::perror("live_probe: exec");
        _exit(127);
    }
    Reader reader{master};
    if (!reader.wait(5s)) {
        std::cerr << "live_probe: no output within 5 s\n";
        kill(pid, SIGKILL);
        return 1;
    }
    const Clock::time_point first_byte = Clock::now();
    const Clock::time_point first_frame = reader.drain(100ms);
    const std::size_t frame_bytes = reader.bytes;

    // Idle: nothing typed, the clock running; measured once the program has settled.
    const Clock::time_point settled = Clock::now() + std::chrono::seconds(settle);
    while (Clock::now() < settled && !reader.closed)
        reader.wait(settled - Clock::now());
    const CpuUse cpu_before = cpu_use(pid);
    const std::size_t bytes_before = reader.bytes;
    const Clock::time_point idle_start = Clock::now();
    while (Clock::now() - idle_start < std::chrono::seconds(seconds) && !reader.closed)
        reader.wait(idle_start + std::chrono::seconds(seconds) - Clock::now());
    const double idle_s = std::chrono::duration<double>(Clock::now() - idle_start).count();
    const CpuUse cpu_after = cpu_use(pid);
    const double cpu_idle = cpu_after.seconds - cpu_before.seconds;
    const double slices = cpu_after.timeslices - cpu_before.timeslices;
    const std::size_t idle_bytes = reader.bytes - bytes_before;

    // Keys: the time from writing a key to the first byte of its echo.
    std::vector<double> latencies;
    for (int k = 0; k < keys && !reader.closed; ++k) {
        const Clock::time_point sent = Clock::now();
        const std::string_view key = probe_key == ProbeKey::Letter ? "x"
                                     : k % 2 == 0                  ? "\x1b[B"
                                                                   : "\x1b[A";
        if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
        if (!reader.wait(2s)) break;
        latencies.push_back(ms(Clock::now() - sent));
        reader.drain(150ms);
    }
    kill(pid, SIGTERM);
    reader.drain(200ms);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);

    std::sort(latencies.begin(), latencies.end());
    std::printf("first output          %8.1f ms\n", ms(first_byte - start));
    std::printf("first frame complete  %8.1f ms (%zu bytes)\n", ms(first_frame - start),
                frame_bytes);
    std::printf("idle                  %8.1f s\n", idle_s);
    std::printf("bytes per idle minute %8.1f\n", static_cast<double>(idle_bytes) * 60 / idle_s);
    std::printf("CPU per idle hour     %8.3f s\n", cpu_idle * 3600 / idle_s);
    std::printf("wake-ups per second   %8.3f (%.0f us of CPU each)\n", slices / idle_s,
                slices > 0 ? cpu_idle / slices * 1e6 : 0.0);
    if (!latencies.empty())
        std::printf("key to echo           %8.2f ms median, %.2f ms worst of %zu\n",
                    latencies[latencies.size() / 2], latencies.back(), latencies.size());
    std::printf("exit status           %8d\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "demo") return run_demo({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "measure") {
        int seconds = 60, settle = 0, keys = 20;
        ProbeKey probe_key = ProbeKey::Letter;
        std::vector<std::string> command;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--seconds" && i + 1 < args.size()) {
                seconds = std::stoi(args[++i]);
            } else if (args[i] == "--settle" && i + 1 < args.size()) {
                settle = std::stoi(args[++i]);
            } else if (args[i] == "--keys" && i + 1 < args.size()) {
                keys = std::stoi(args[++i]);
            } else if (args[i] == "--arrows") {
                probe_key = ProbeKey::Arrows;
            } else if (args[i] == "--") {
                command.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
                break;
            }
        }
        if (command.empty()) command = {"/proc/self/exe", "demo", "--quiet"};
        if (command[0] == "/proc/self/exe") {
            char self[4096];
            const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            if (n > 0) command[0] = std::string(self, static_cast<std::size_t>(n));
        }
        return run_measure(seconds, settle, keys, probe_key, command);
    }
    std::cerr << "usage: live_probe demo [--quiet] [--wav FILE]\n"
                 "       live_probe measure [--seconds N] [--settle S] [--keys K] [--arrows]\n"
                 "                          [-- COMMAND...]\n";
    return 2;
}
