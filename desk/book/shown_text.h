// Text from a file or a command line made safe to print in a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tsrdesk::book {

// `text` with control characters written as \n, \t or \xNN and bytes that are not UTF-8 as
// \xNN, so that a file cannot send escape sequences to the terminal; cut to `max_chars`
// characters with "..." when longer.
std::string shown_text(std::string_view text, std::size_t max_chars);

}  // namespace tsrdesk::book
