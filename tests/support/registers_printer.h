// So that a failed comparison of registers prints them readably.
#pragma once

#include <ostream>

#include "cpu/registers.h"

namespace tsrdesk::cpu {
inline void PrintTo(const Registers& r, std::ostream* os) {
    *os << to_string(r);
}
}  // namespace tsrdesk::cpu
