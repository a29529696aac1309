// The texts of the desk's key bindings.
#include "terminal/key_bindings.h"

namespace tsrdesk::terminal {

std::string_view lock_key_legend() {
    return "Alt+Shift+N/C/S Locks";
}

std::string_view key_bindings_help() {
    return "Keys of the desk (a terminal key gives the PC key of the same name):\n"
           "  Letters, digits, Enter, Esc, Tab, Shift+Tab, Backspace, Del\n"
           "  Arrows, Home, End, PgUp, PgDn, F1-F11, alone or with Shift, Ctrl or Alt\n"
           "  Ins                     toggles Insert, as on the PC\n"
           "  Ctrl+letter, Alt+letter the PC's Ctrl and Alt keys\n"
           "  Alt+Shift+N, C, S       toggle Num Lock, Caps Lock, Scroll Lock\n"
           "  F12                     screenshot (F12 alone does not reach the PC)\n"
           "  Ctrl+Z                  suspend the desk; fg brings it back\n"
           "Stand-ins for PC keys most terminals cannot send (kitty sends them all):\n"
           "  Ctrl+J                  Ctrl+Enter\n"
           "  Alt+Ctrl+H, I, J, M, Z  the PC's Ctrl+H, I, J, M and Z: the terminal sends\n"
           "                          those for Ctrl+Backspace, Tab, Ctrl+Enter, Enter\n"
           "                          and suspend\n"
           "Pasted text is typed in code page 437: typographic quotes, dashes and accented\n"
           "letters the PC lacks become plain ones, other characters are left out (the\n"
           "title line says how many).\n"
           "At most 4,096 keys wait to be typed; F10 and F1 go ahead of them, and those\n"
           "that waited are left out.\n";
}

}  // namespace tsrdesk::terminal
