// What the PC can show: texts of appointments and the popup's label, checked and converted to
// code page 437.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tsrdesk::book {

// Why `utf8` cannot be shown on the PC, or nothing when it can: it must be valid UTF-8, not
// empty, of at most `max_chars` characters, each one that code page 437 shows as itself (no
// control characters, and none of the glyphs of the bytes 01h-1Fh, which the popup would
// write in caret form). `what` names the text in the message ("the text"), `holder` what
// limits its length ("the popup shows 19 at most").
std::optional<std::string> text_refusal(std::string_view utf8, std::size_t max_chars,
                                        std::string_view what,
                                        std::string_view holder = "the popup shows");

// `utf8` with each character that code page 437 has no printable glyph for, but a stand-in
// (platform::cp437_stand_in), replaced by it: ’ and ‘ by ', “ and ” by ", – and — by -, … by
// ..., ã by a. Every other character, and bytes that are not UTF-8, stay as they are, for
// text_refusal to name.
std::string with_stand_ins(std::string_view utf8);

// `utf8` (valid UTF-8) cut to at most `max_chars` characters: what fits, and "..." in place of
// the last three when it does not fit whole.
std::string fitted(std::string_view utf8, std::size_t max_chars);

// The code page 437 bytes of a text that text_refusal accepts.
std::string to_pc_text(std::string_view utf8);

}  // namespace tsrdesk::book
