// The control sequences that set the terminal up for the desk and give it back.
#pragma once

#include <string>

namespace tsrdesk::terminal {

struct ModeOptions {
    // xterm itself: make Alt send ESC (xterm's meta sends 8-bit characters by default); the
    // user's setting is saved and restored with XTSAVE/XTRESTORE.
    bool xterm_alt_sends_escape = false;
    // The Linux console has no alternate screen: clear on the way out instead.
    bool clear_on_leave = false;
};

// Alternate screen, the window title saved, the kitty keyboard protocol pushed (flags 1:
// disambiguate), modifyOtherKeys 1, bracketed paste, autowrap off.
std::string enter_sequence(const ModeOptions& options);
// The same again after the desk was stopped from outside (SIGSTOP) and continued: only modes
// that setting twice cannot harm (the kitty flags are set, not pushed again).
std::string refresh_sequence(const ModeOptions& options);
// Everything enter_sequence changed, given back in reverse order: the kitty flags popped,
// modifyOtherKeys and the cursor shape to the terminal's defaults, the cursor shown, the
// title restored, the alternate screen left.
std::string leave_sequence(const ModeOptions& options);

// The options the environment calls for: $XTERM_VERSION (outside tmux) for xterm's Alt,
// TERM=linux for the console.
ModeOptions modes_for_environment();

// OSC 2: the window title (control characters dropped).
std::string title_sequence(const std::string& title);

}  // namespace tsrdesk::terminal
