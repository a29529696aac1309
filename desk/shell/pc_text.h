// The host's text (UTF-8: file names, the book's and the system's messages) as the PC's
// screen shows it.
#pragma once

#include <string>
#include <string_view>

namespace tsrdesk::shell {

// `utf8` in code page 437, one byte a character: "?" for each character the PC cannot show,
// for a control character and for each byte of a malformed sequence.
std::string pc_text(std::string_view utf8);

}  // namespace tsrdesk::shell
