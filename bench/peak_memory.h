// The memory a piece of work takes at its peak, measured in a child process of its own so that
// what the benchmark itself holds, or freed earlier, does not blur it.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace tsrdesk::bench {

struct PeakMemory {
    long start_kib = 0;  // resident when the work began
    long peak_kib = 0;   // the most resident while it ran (VmHWM)
    double cpu_seconds = 0;
    bool ok = false;
};

namespace detail {

inline long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::stol(line.substr(length + 1));
    return -1;
}

}  // namespace detail

// Runs `work` once in a forked child. The child first gives back the heap that the benchmark
// freed but glibc kept (malloc_trim), so that the work cannot reuse memory that is resident
// already, then resets its high-water mark (writing 5 to /proc/self/clear_refs): the peak is
// that of the work, on top of what the child inherited.
inline PeakMemory peak_memory_of(const std::function<void()>& work) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        long figures[2] = {detail::status_kib("VmRSS:"), 0};
        work();
        figures[1] = detail::status_kib("VmHWM:");
        const bool written = ::write(pipe_ends[1], figures, sizeof figures) == sizeof figures;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    PeakMemory peak;
    long figures[2] = {0, 0};
    const bool read = child > 0 && ::read(pipe_ends[0], figures, sizeof figures) == sizeof figures;
    ::close(pipe_ends[0]);
    int status = 0;
    struct rusage usage {};
    if (child > 0) ::wait4(child, &status, 0, &usage);
    peak.start_kib = figures[0];
    peak.peak_kib = figures[1];
    peak.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    peak.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return peak;
}

}  // namespace tsrdesk::bench
