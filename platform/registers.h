// The register file that routines receive from their caller and leave their results in: the
// CPU's own registers, so that machine code and native routines share one state.
#pragma once

#include "cpu/registers.h"
#include "platform/far_ptr.h"

namespace tsrdesk::platform {

using cpu::Flag;
using cpu::Registers;
using cpu::to_string;

}  // namespace tsrdesk::platform
