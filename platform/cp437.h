// Code page 437, the PC's character set, to Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace tsrdesk::platform {

// The Unicode code point of a CP437 byte as it looks on a PC screen (01h is the smiley,
// B3h the vertical frame line, 00h a blank).
char32_t cp437_to_unicode(std::uint8_t byte);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tsrdesk::platform
