// The texts of the desk's key bindings.
#include "terminal/key_bindings.h"

namespace tsrdesk::terminal {

std::string_view lock_key_legend() {
    return "Alt+Shift+N/C/S: Num/Caps/Scroll Lock";
}

std::string_view key_bindings_help() {
    return "Keys of the desk (the terminal's keys become the PC's):\n"
           "  Letters, digits, Enter, Esc, Tab, Shift+Tab, Backspace    as on the PC\n"
           "  Arrows, Home, End, PgUp, PgDn, Del, F1-F11, with Shift, Ctrl or Alt\n"
           "  Ins                      toggles Insert, as on the PC\n"
           "  Ctrl+letter, Alt+letter  the PC's Ctrl and Alt keys\n"
           "  Alt+Shift+N, C, S        toggle Num Lock, Caps Lock, Scroll Lock\n"
           "  F12                      screenshot (not passed to the PC)\n"
           "  Ctrl+Z                   suspend the desk; fg resumes it\n"
           "Keys most terminals cannot tell apart (kitty can, and needs none of these):\n"
           "  Ctrl+Backspace           what the terminal sends for Ctrl+H as well\n"
           "  Ctrl+J                   Ctrl+Enter\n"
           "  Alt+Ctrl+letter          the PC's Ctrl+letter, for Ctrl+H, Ctrl+I, Ctrl+J,\n"
           "                           Ctrl+M and Ctrl+Z (Backspace, Tab, Enter, suspend)\n"
           "  Esc, then a key          Alt+that key, where the terminal's Alt sends nothing\n"
           "Pasted text is typed into the PC in code page 437: typographic quotes, dashes\n"
           "and accented letters the PC lacks become their plain forms, other characters\n"
           "are left out (the title line says how many).\n";
}

}  // namespace tsrdesk::terminal
