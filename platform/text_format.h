// Small text helpers for diagnostics: hexadecimal numbers in the PC's "1234h" habit.
#pragma once

#include <cstdint>
#include <string>

namespace tsrdesk::platform {

// Upper-case hexadecimal with exactly `digits` digits and no suffix: hex(0x3F8, 4) == "03F8".
std::string hex(std::uint32_t value, int digits);

}  // namespace tsrdesk::platform
