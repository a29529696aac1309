// The desk's main screen without a person at the keys: for a run with no terminal, which prints
// it, and for a picture of the desk.
#pragma once

#include "desk/shell/shell_options.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace tsrdesk::shell {

// Runs the shell on `machine` (sysserv, uiserv and alarmpop resident, its clock set) until its
// main menu first waits for a key, takes the screen there and ends the shell, which gives the
// machine back as it found it. The appointment book is read as `options` names it and nothing
// is written, whatever `options` says. When the shell cannot start, the screen shows why.
platform::Screen demo_screen(platform::Machine& machine, const ShellOptions& options);

}  // namespace tsrdesk::shell
