// Real-mode addresses, as the CPU defines them: a segment:offset far pointer and the 20-bit
// linear address it names.
#pragma once

#include "cpu/address.h"

namespace tsrdesk::platform {

using cpu::FarPtr;
using cpu::kMemorySize;
using cpu::LinearAddress;
using cpu::to_string;

}  // namespace tsrdesk::platform
