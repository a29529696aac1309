// The process's count of service calls, printed when the process ends.
#include "fuzz/call_count.h"

#include <cstdio>
#include <cstdlib>

namespace tsrdesk::fuzz {

namespace {

// One count for the whole fuzzing process, which runs many machines one after another; it is
// a figure about the run, never read by a machine, so it lives here and not in a machine.
std::uint64_t& total() {
    static std::uint64_t calls = 0;
    static const bool reported = [] {
        return std::atexit([] {
                   std::fprintf(stderr, "tsrdesk fuzz: service calls: %llu\n",
                                static_cast<unsigned long long>(total()));
               }) == 0;
    }();
    (void)reported;
    return calls;
}

}  // namespace

void count_service_calls(platform::Machine& machine) {
    std::uint64_t& calls = total();
    machine.set_tracer([&calls](const platform::Machine::InterruptTrace& t) {
        if (!t.out && (t.vector == 0x60 || t.vector == 0x61 || t.vector == 0x4A)) ++calls;
    });
}

}  // namespace tsrdesk::fuzz
