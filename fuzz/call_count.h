// How many calls of the services (INT 60h, 61h and 4Ah, from outside or from each other) a
// fuzzing process has made, for the figures `make fuzz` prints.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace tsrdesk::fuzz {

// Counts the service calls of `machine` from now on.
void count_service_calls(platform::Machine& machine);

}  // namespace tsrdesk::fuzz
