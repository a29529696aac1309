// The one function each fuzz target defines: it runs the target on one input. The libFuzzer
// entry point and the replay program both reach the targets through it.
#pragma once

#include "fuzz/fuzz_input.h"

namespace tsrdesk::fuzz {

void run_target(FuzzInput& input);

}  // namespace tsrdesk::fuzz
