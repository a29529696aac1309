// TextList: NUL-terminated strings one after another in simulated memory, ended by an empty
// string. Reading is bounded: a list without its ending empty string stops after one whole
// segment of bytes, so damaged memory can never make a walk run forever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace tsrdesk::common {

// The string at `at` and the address just after its NUL byte. A string longer than
// `max_length` stops there (and `next` points after the part read).
struct ListString {
    std::string text;
    platform::FarPtr next;
};
ListString read_list_string(const platform::Memory& memory, platform::FarPtr at,
                            std::size_t max_length = 0xFFFF);

// The strings from `at` up to (not including) the first empty one; when `first_may_be_empty`
// an empty first string (a title) is taken and does not end the list. At most 65536 bytes are
// read in all.
std::vector<std::string> read_text_list(const platform::Memory& memory, platform::FarPtr at,
                                        bool first_may_be_empty);

}  // namespace tsrdesk::common
