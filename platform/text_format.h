// Small text helpers for diagnostics: hexadecimal numbers in the PC's "1234h" habit, and NUL
// bytes made visible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsrdesk::platform {

// Upper-case hexadecimal with exactly `digits` digits and no suffix: hex(0x3F8, 4) == "03F8".
std::string hex(std::uint32_t value, int digits);

// `text` with each NUL byte written \0: a message that holds one would be cut short there
// where it is printed as a C string.
std::string with_nuls_shown(std::string_view text);

}  // namespace tsrdesk::platform
