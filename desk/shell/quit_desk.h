// Thrown when the person has said yes to the quit question: everything under way is left, and
// the desk ends from its main loop.
#pragma once

#include "platform/machine_fault.h"

namespace tsrdesk::shell {

struct QuitDesk : platform::NonLocalExit {};

}  // namespace tsrdesk::shell
