// The memory a command takes at its peak, as a process of its own: the benchmark program runs
// itself again for it, so that neither what the benchmark holds nor the state of its heap
// blurs the figure.
//
// The kernel counts a process's peak resident size across exec from the size it had before,
// so the command is not started straight from the benchmark: a fresh copy of the program
// (started with kPeakOf) starts the command (with kRun) and reports what wait4 says of it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tsrdesk::bench {

inline constexpr const char* kPeakOf = "--peak-of";  // ARGS...: report the peak of --run ARGS
inline constexpr const char* kRun = "--run";         // ARGS...: run the command, nothing else

struct PeakMemory {
    long peak_kib = 0;  // the most the command's process had resident
    double cpu_seconds = 0;
    bool ok = false;
};

namespace detail {

// Starts this program with `args` and waits for it; its standard output into `out`.
inline int run_self(const std::vector<std::string>& args, std::string* out, struct rusage* usage) {
    int pipe_ends[2];
    if (out && ::pipe(pipe_ends) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (out) {
            ::dup2(pipe_ends[1], STDOUT_FILENO);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
        }
        std::vector<char*> argv;
        std::string self = "scale_bench";
        argv.push_back(self.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    if (out) {
        ::close(pipe_ends[1]);
        char buffer[256];
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
            out->append(buffer, static_cast<std::size_t>(n));
        ::close(pipe_ends[0]);
    }
    int status = 0;
    if (child < 0 || ::wait4(child, &status, 0, usage) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace detail

// In the fresh copy started with kPeakOf: runs the command and prints its figures.
inline int report_peak_of(const std::vector<std::string>& command) {
    std::vector<std::string> args{kRun};
    args.insert(args.end(), command.begin(), command.end());
    struct rusage usage {};
    const int status = detail::run_self(args, nullptr, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%d %ld %.6f\n", status, usage.ru_maxrss, cpu);
    return status == 0 ? 0 : 1;
}

// The peak of `command` (the arguments of a tsrdesk command), run as a process of its own.
inline PeakMemory peak_memory_of(const std::vector<std::string>& command) {
    std::vector<std::string> args{kPeakOf};
    args.insert(args.end(), command.begin(), command.end());
    std::string out;
    PeakMemory peak;
    if (detail::run_self(args, &out, nullptr) != 0) return peak;
    int status = -1;
    if (std::sscanf(out.c_str(), "%d %ld %lf", &status, &peak.peak_kib, &peak.cpu_seconds) == 3)
        peak.ok = status == 0;
    return peak;
}

}  // namespace tsrdesk::bench
