// libFuzzer's entry point, the same for every target: the input as a FuzzInput for run_target.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tsrdesk::fuzz::FuzzInput input(data, size);
    tsrdesk::fuzz::run_target(input);
    return 0;
}
