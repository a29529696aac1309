// Pasted UTF-8 text as code page 437 keystrokes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tsrdesk::terminal {

struct PasteText {
    std::string cp437;
    std::size_t dropped_chars = 0;  // characters with no stand-in, left out
};

// Converts pasted text for typing on the PC. Kept as they are: the characters code page 437
// shows from 20h up, Tab, and line ends (CR LF, LF and CR each become one Enter, 0Dh).
// Replaced: what the PC lacks by its platform::cp437_stand_in (typographic quotes by ' and ",
// dashes by -, ã by a, ...). Dropped and counted: every other character, control characters,
// malformed UTF-8, and the characters whose only CP437 form is a glyph below 20h or 7Fh
// (arrows, card suits), which a keyboard would type as Ctrl-keys.
PasteText paste_to_cp437(std::string_view utf8);

}  // namespace tsrdesk::terminal
