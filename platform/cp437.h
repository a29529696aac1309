// Code page 437, the PC's character set, to Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsrdesk::platform {

// The Unicode code point of a CP437 byte as it looks on a PC screen (01h is the smiley,
// B3h the vertical frame line, 00h a blank).
char32_t cp437_to_unicode(std::uint8_t byte);

// The CP437 byte that shows `code_point`, if any. Printable ASCII maps to itself and each
// glyph of the table above to its byte (U+263A to 01h, U+2502 to B3h); C0 control characters
// and code points the PC cannot show have none.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// Printable CP437 bytes that stand for a character the PC has no glyph of its own for, or
// nothing: typographic quotes ' and ", dashes and the minus sign -, the ellipsis ..., unusual
// spaces a space, the bullet F9h, (c) (R) TM for their signs, and Latin letters with accents
// the PC lacks their plain letter (U+00E3 a, U+0141 L). Meant for characters that
// unicode_to_cp437 has no printable byte for.
std::optional<std::string_view> cp437_stand_in(char32_t code_point);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

// Decodes the UTF-8 sequence at the start of `text`: the code point and the number of bytes it
// took. Malformed, overlong and surrogate sequences give nullopt.
struct Utf8Char {
    char32_t code_point;
    std::size_t length;
};
std::optional<Utf8Char> decode_utf8(std::string_view text);

// CP437 bytes as UTF-8, each byte as it looks on the screen (00h as a blank).
std::string cp437_to_utf8(std::string_view bytes);

// UTF-8 text as CP437 bytes; nullopt when it is malformed or holds a character the PC cannot
// show (including control characters).
std::optional<std::string> utf8_to_cp437(std::string_view text);

}  // namespace tsrdesk::platform
