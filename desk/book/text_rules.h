// What the PC can show: texts of appointments and the popup's label, checked and converted to
// code page 437.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tsrdesk::book {

// Why `utf8` cannot be shown whole in the popup, or nothing when it can: it must be valid
// UTF-8, not empty, of at most `max_chars` characters, each one that code page 437 shows as
// itself (no control characters, and none of the glyphs of the bytes 01h-1Fh, which the
// popup would write in caret form). `what` names the text in the message ("the text").
std::optional<std::string> text_refusal(std::string_view utf8, std::size_t max_chars,
                                        std::string_view what);

// `utf8` with each character that code page 437 has no printable glyph for, but a stand-in
// (platform::cp437_stand_in), replaced by it: ’ and ‘ by ', “ and ” by ", – and — by -, … by
// ..., ã by a. Every other character, and bytes that are not UTF-8, stay as they are, for
// text_refusal to name.
std::string with_stand_ins(std::string_view utf8);

// The code page 437 bytes of a text that text_refusal accepts.
std::string to_pc_text(std::string_view utf8);

}  // namespace tsrdesk::book
