// Small text helpers for diagnostics: hexadecimal numbers in the PC's "1234h" habit (the CPU's
// own), and NUL bytes made visible.
#pragma once

#include <string>
#include <string_view>

#include "cpu/address.h"

namespace tsrdesk::platform {

using cpu::hex;

// `text` with each NUL byte written \0: a message that holds one would be cut short there
// where it is printed as a C string.
std::string with_nuls_shown(std::string_view text);

}  // namespace tsrdesk::platform
