// Lua scripts for the pc module, generated from fuzz input.
#pragma once

#include <string>

#include "fuzz/fuzz_input.h"

namespace tsrdesk::fuzz {

// A script that makes machines and drives them: programs, interrupts with register tables,
// routines and timers whose bodies call back into the machine, hooks on the vectors the
// programs use, keys, memory, ports, screen and sound, coroutines and collected garbage. Every
// argument is drawn from values at and past the edges of what it takes; each statement runs
// under pcall, so one error does not end the script. No loops: the script always ends.
std::string generate_script(FuzzInput& in);

}  // namespace tsrdesk::fuzz
