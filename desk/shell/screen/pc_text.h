// The host's text (UTF-8: file names, the book's and the system's messages) as the PC's
// screen shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tsrdesk::shell {

// `utf8` in code page 437, one byte a character: "?" for each character the PC cannot show,
// for a control character and for each byte of a malformed sequence.
std::string pc_text(std::string_view utf8);

// Lines no longer than `width`, broken at blanks where they can be (the blank dropped), else
// after a slash (a long file name), else at the width.
std::vector<std::string> wrapped(const std::vector<std::string>& lines, std::size_t width);

}  // namespace tsrdesk::shell
