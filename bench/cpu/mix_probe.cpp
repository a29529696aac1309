// The program mix for tools/cpu-bench.sh: `mix_probe MIX.COM PASSES` runs it uncounted (for
// callgrind); `mix_probe MIX.COM PASSES --count` prints the instructions it executes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bench/cpu/mix_machine.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mix_probe MIX.COM PASSES [--count]\n");
        return 2;
    }
    try {
        tsrdesk::bench::MixMachine mix(argv[1]);
        const auto passes = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        if (argc > 3 && std::strcmp(argv[3], "--count") == 0)
            std::printf("%llu\n", static_cast<unsigned long long>(mix.count(passes)));
        else
            mix.run(passes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mix_probe: %s\n", e.what());
        return 1;
    }
    return 0;
}
